#!/bin/sh
# The Debian package as an operator gets it. One step per call:
#   build     BUILD WORK          the .deb (cpack) and a `cmake --install` tree
#   lintian   BUILD WORK          lintian finds no error and no warning
#   unpacked  BUILD WORK VERSION  the unpacked program runs, its manual pages
#                                 format without a warning, and the package
#                                 and the install tree hold the same files
# Exit 77 tells ctest that a step was skipped.
set -eu
step=$1 build=$2 work=$3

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
  cmake --install "$build" --strip --prefix "$work/prefix/usr" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
  dpkg-deb --info "$(deb)"
  ;;
lintian)
  command -v lintian >/dev/null || { echo "lintian is not installed"; exit 77; }
  lintian --fail-on error,warning --display-info --tag-display-limit 0 "$(deb)"
  ;;
unpacked)
  version=$4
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
*)
  echo "unknown step $step" >&2
  exit 2
  ;;
esac
