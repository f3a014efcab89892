# Entry points for people; the real build is CMake + Ninja (see CMakePresets.json).
JOBS := $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run test test-sanitize build deps fuzz

deps:
	@bash .ci/deps

build: deps
	@[ -f build/build.ninja ] || cmake --preset release >/dev/null
	@cmake --build build

run: build
	@./build/vorn

test: build
	@ctest --test-dir build --output-on-failure -j$(JOBS)

test-sanitize: deps
	@[ -f build-sanitize/build.ninja ] || cmake --preset sanitize >/dev/null
	@cmake --build build-sanitize
	@ctest --test-dir build-sanitize --output-on-failure -j$(JOBS)

# Every fuzz target for FUZZ_SECONDS, all at once (a clang build of its own, in build-fuzz/).
fuzz: deps
	@[ -f build-fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
	@cmake --build build-fuzz --target fuzz_targets
	@tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS)
