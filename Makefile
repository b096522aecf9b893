# Front door for building, running and testing. Each target installs the
# Debian packages it needs that are missing first: `make run` and `make
# install` only what the program needs, the rest what the tests need.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# A sanitizer report ends a process with status 86, which no test expects
# (the programs the end-to-end tests start get the same settings).
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:exitcode=86 UBSAN_OPTIONS=halt_on_error=1:exitcode=86:print_stacktrace=1
# Seconds each fuzz target runs in `make fuzz` (and so in `make test`).
FUZZ_SECONDS ?= 5
FUZZ_TARGETS = key_decoder conversion file_name program message_reader send terminfo pickup agw form_page
# The fuzz build's clang version, from the script that installs it.
CLANG_VERSION := $(shell sed -n 's/^CLANG_VERSION=//p' scripts/install-deps)
# Warnings are errors in every build, so that `make run` and `make test`
# share one configuration of the program in $(BUILD) and the second
# recompiles nothing of it. WERROR=OFF only shows them (a newer compiler
# than Debian's may warn about more); it takes effect where the build is
# configured: `make build`, `make test`, or a first `make run`.
WERROR ?= ON
# Where `make run` starts the program, and so where a message file named
# without a folder is made.
RUN_DIR ?= $(HOME)
# `make install`: the program, its manual pages and its shell completion
# under PREFIX, inside DESTDIR when given (a staging tree for a package).
PREFIX ?= /usr/local
DESTDIR ?=
# What the last `make install` put in place, for `make uninstall`.
INSTALLED_FILES ?= $(BUILD)/installed-files
PROGRAM_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_WERROR=$(WERROR)

.PHONY: deps deps-run program build run install uninstall test fuzz fuzz-long bench bench-check package clean

deps:
	@./scripts/install-deps test

deps-run:
	@./scripts/install-deps run

# The program alone. The first configuration leaves the tests out, so that
# none of their packages is needed; `make build` adds them on top. A build
# already configured is only brought up to date (CMake configures again
# itself when a CMakeLists.txt changed), so that `sudo make install` after
# `make run` writes nothing into the build as root.
program: deps-run
	$(if $(wildcard $(BUILD)/CMakeCache.txt),,cmake -S . -B $(BUILD) $(PROGRAM_CONFIG) -DTARVO_TESTS=OFF >/dev/null)
	cmake --build $(BUILD) -j $(JOBS) --target tarvo tarvo_package_files

# The program and every test.
build: deps
	cmake -S . -B $(BUILD) $(PROGRAM_CONFIG) -DTARVO_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: program
	cd "$(RUN_DIR)" && exec "$(abspath $(BUILD))/tarvo"

# The same install rules make the Debian package (cmake/Packaging.cmake).
install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	cp $(BUILD)/install_manifest.txt "$(INSTALLED_FILES)"

# Removes the files the last `make install` put in place (give it the same
# DESTDIR), and the folders of this program's own that it leaves empty.
uninstall:
	@[ -f "$(INSTALLED_FILES)" ] || { echo "$(INSTALLED_FILES): no record of a 'make install' from this build" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do rm -fv "$(DESTDIR)$$file"; done <"$(INSTALLED_FILES)"
	@sed -n 's|/share/doc/tarvo/[^/]*$$|/share/doc/tarvo|p' "$(INSTALLED_FILES)" | sort -u | \
	  while IFS= read -r folder; do [ ! -d "$(DESTDIR)$$folder" ] || rmdir --ignore-fail-on-non-empty "$(DESTDIR)$$folder"; done
	rm -f "$(INSTALLED_FILES)"

# Every test, in the normal build and again under the sanitizers.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON -DTARVO_WERROR=$(WERROR) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300
	$(MAKE) fuzz WERROR=$(WERROR)

# Each fuzz target for FUZZ_SECONDS, from the seeds in fuzz/corpus (crash
# cases included) plus what earlier runs found in $(FUZZ_BUILD)/corpus.
# A crash is written to $(FUZZ_BUILD)/artifacts and fails the run.
fuzz: deps
	CC=clang-$(CLANG_VERSION) CXX=clang++-$(CLANG_VERSION) cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARVO_FUZZ=ON -DTARVO_TESTS=OFF -DTARVO_WERROR=$(WERROR) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "fuzz $$t: $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=5 -print_final_stats=1 \
	    -artifact_prefix=$(CURDIR)/$(FUZZ_BUILD)/artifacts/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t >$(FUZZ_BUILD)/$$t.log 2>&1 \
	    || { tail -60 $(FUZZ_BUILD)/$$t.log; exit 1; }; \
	  grep -h -E "^Done|stat::number_of_executed_units" $(FUZZ_BUILD)/$$t.log | tail -1; \
	done

# The same for ten minutes a target (or FUZZ_SECONDS=... make fuzz).
fuzz-long:
	$(MAKE) fuzz FUZZ_SECONDS=600

# The wire and machine figures of the built program against their budgets,
# and its start-up, memory and loader figures beside nano's as ratios:
# about two minutes (two idle stretches of 10 s in each of 5 runs). Not part
# of `make test`; `make bench BENCH_ARGS="--runs 3 --idle 1"` is a quick look.
BENCH_ARGS ?=
bench: build
	cmake --build $(BUILD) -j $(JOBS) --target tarvo_bench
	./$(BUILD)/bench/tarvo_bench $(BENCH_ARGS)

# How fast `tarvo check` reads a message file of about 100 MB, next to
# reading the file itself (`BENCH_CHECK_ARGS="--megabytes 10"` for a quick look).
BENCH_CHECK_ARGS ?=
bench-check: build
	cmake --build $(BUILD) -j $(JOBS) --target check_bench
	./$(BUILD)/bench/check_bench $(BENCH_CHECK_ARGS)

# The Debian package in build/: the program, its manual pages, copyright
# and change log. `cd build && ctest -L package` builds it again in a
# scratch directory and runs lintian on it.
package: build
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
