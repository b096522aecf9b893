#!/bin/sh
# The Debian package and `make install` as an operator gets them. One step
# per call (SOURCE is the source tree, whose Makefile installs):
#   build      SOURCE BUILD WORK          the .deb (cpack) and a `make install
#                                         PREFIX=/usr` tree
#   lintian    SOURCE BUILD WORK          lintian finds no error and no warning
#   unpacked   SOURCE BUILD WORK VERSION  the unpacked program runs, its manual
#                                         pages format without a warning, and the
#                                         package and the install tree hold the
#                                         same files
#   installed  SOURCE BUILD WORK          `make install` under /usr/local: man
#                                         finds every page there, the completion
#                                         is where bash-completion looks, and
#                                         `make uninstall` takes it all away
#   fresh-run  SOURCE BUILD WORK          `make run` in a fresh copy of the
#                                         tree: what it would install (read,
#                                         not installed) is the program's
#                                         packages alone, and the build it
#                                         would configure needs no other
# Exit 77 tells ctest that a step was skipped.
set -eu
step=$1 source=$2 build=$3 work=$4
shift 4

# `make install` of the program as it is built: make builds nothing here.
make_install() {
  make -s -C "$source" -o program "$@" BUILD="$build" INSTALLED_FILES="$work/installed-files" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
}

deb() {
  set -- "$work"/deb/*.deb
  [ -f "$1" ] || { echo "no package in $work/deb: run the build step first" >&2; exit 1; }
  echo "$1"
}

case $step in
build)
  rm -rf "$work"
  mkdir -p "$work"
  cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
  make_install install PREFIX=/usr DESTDIR="$work/prefix"
  dpkg-deb --info "$(deb)"
  ;;
lintian)
  command -v lintian >/dev/null || { echo "lintian is not installed"; exit 77; }
  lintian --fail-on error,warning --display-info --tag-display-limit 0 "$(deb)"
  ;;
unpacked)
  version=$1
  rm -rf "$work/root"
  dpkg-deb -x "$(deb)" "$work/root"
  shown=$("$work/root/usr/bin/tarvo" --version)
  [ "$shown" = "tarvo $version" ] || { echo "unpacked program says '$shown', not 'tarvo $version'" >&2; exit 1; }
  if command -v man >/dev/null; then
    for page in "$work"/root/usr/share/man/man1/*.1.gz; do
      warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
      [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
    done
  fi
  (cd "$work/root" && find . ! -type d | sort) >"$work/package.files"
  (cd "$work/prefix" && find . ! -type d | sort) >"$work/install.files"
  diff -u "$work/package.files" "$work/install.files"
  cat "$work/package.files"
  ;;
installed)
  root=$work/root
  rm -rf "$work"
  mkdir -p "$work"
  make_install install DESTDIR="$root"
  "$root/usr/local/bin/tarvo" --version >/dev/null
  test -f "$root/usr/local/share/bash-completion/completions/tarvo" ||
    { echo "no completion in $root/usr/local/share/bash-completion/completions" >&2; exit 1; }
  if command -v man >/dev/null; then
    for page in "$source"/doc/*.1; do
      name=$(basename "$page" .1)
      found=$(man -M "$root/usr/local/share/man" -w "$name") ||
        { echo "man -M finds no page $name under $root/usr/local/share/man" >&2; exit 1; }
      [ "$found" = "$root/usr/local/share/man/man1/$name.1.gz" ] || { echo "man -M found $found for $name" >&2; exit 1; }
    done
  fi
  make_install uninstall DESTDIR="$root"
  left=$(cd "$root" && find . ! -type d)
  [ -z "$left" ] || { echo "make uninstall left: $left" >&2; exit 1; }
  [ ! -d "$root/usr/local/share/doc/tarvo" ] || { echo "make uninstall left share/doc/tarvo" >&2; exit 1; }
  ;;
fresh-run)
  command -v git >/dev/null && git -C "$source" rev-parse 2>/dev/null || { echo "not a git checkout"; exit 77; }
  rm -rf "$work"
  mkdir -p "$work/clone" "$work/home"
  # The tree as a fresh clone has it, with the changes not yet committed.
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/clone")
  cd "$work/clone"
  make -n run HOME="$work/home" >"$work/run.commands"
  cat "$work/run.commands"
  grep -q '^\./scripts/install-deps run$' "$work/run.commands" ||
    { echo "make run does not install the run packages alone" >&2; exit 1; }
  [ "$(grep -c install-deps "$work/run.commands")" = 1 ] || { echo "make run installs more than one group" >&2; exit 1; }
  grep -q -- '-DTARVO_TESTS=OFF' "$work/run.commands" || { echo "make run configures the tests" >&2; exit 1; }
  grep -q "^cd \"$work/home\" && exec " "$work/run.commands" || { echo "make run does not start in HOME" >&2; exit 1; }
  ./scripts/install-deps run --print >"$work/run.packages"
  for tool in libgtest-dev libvterm-dev faketime 'clang-.*' 'libclang-rt-.*' nano fbb lintian direwolf dpkg-dev; do
    ! grep -qx "$tool" "$work/run.packages" || { echo "make run would install $tool, which only the tests need" >&2; exit 1; }
  done
  # The configuration `make run` makes finds what it needs with only the
  # pkg-config files of the run packages and no test framework.
  mkdir "$work/pkgconfig"
  xargs dpkg -L <"$work/run.packages" 2>/dev/null | grep '\.pc$' | xargs -r ln -s -t "$work/pkgconfig"
  PKG_CONFIG_LIBDIR="$work/pkgconfig" cmake -S . -B build -DTARVO_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
  ;;
*)
  echo "unknown step $step" >&2
  exit 2
  ;;
esac
