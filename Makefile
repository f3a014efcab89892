# Entry points for people; the real build is CMake + Ninja (see CMakePresets.json).
JOBS := $(shell nproc)

.PHONY: run test test-sanitize build deps bench-deps bench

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

bench-deps:
	@bash bench/deps

# ROUNDS=n for more or fewer samples per figure.
bench: build bench-deps
	@bash bench/compare.sh -r $(or $(ROUNDS),5)
