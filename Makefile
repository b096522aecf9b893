# Front door for building, running and testing. `make run` and `make test`
# install whatever Debian packages are missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: deps build run test bench package clean

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tarvo

# Every test, in the normal build and again under the sanitizers.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) --timeout 300

# The wire and machine figures of the built program against their budgets:
# about two minutes (two idle stretches of 10 s in each of 5 runs). Not part
# of `make test`; `make bench BENCH_ARGS="--runs 3 --idle 1"` is a quick look.
BENCH_ARGS ?=
bench: build
	cmake --build $(BUILD) -j $(JOBS) --target tarvo_bench
	./$(BUILD)/bench/tarvo_bench $(BENCH_ARGS)

# A Debian package of the program and its manual page, in build/.
package: build
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
