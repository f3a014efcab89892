# Entry points for people; the real build is CMake + Ninja (see CMakePresets.json).
JOBS := $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: run test test-sanitize test-clang build deps install uninstall package bench-deps bench fuzz fuzz-keys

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

test-clang: deps
	@[ -f build-clang/build.ninja ] || cmake --preset clang >/dev/null
	@cmake --build build-clang
	@ctest --test-dir build-clang --output-on-failure -j$(JOBS)

# Installs under $(DESTDIR)$(PREFIX); build/install_manifest.txt records what, for uninstall.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" cmake --build build --target uninstall

package: build
	@cmake --build build --target package

bench-deps:
	@bash bench/deps

# ROUNDS=n for more or fewer samples per figure.
bench: build bench-deps
	@bash bench/compare.sh -r $(or $(ROUNDS),5)

# Every fuzz target for FUZZ_SECONDS, all at once (a clang build of its own, in build-fuzz/).
fuzz: deps
	@[ -f build-fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
	@cmake --build build-fuzz --target fuzz_targets
	@tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# Random editor keys typed into the sanitize build's shell for FUZZ_SECONDS; SEED=n replays a run.
fuzz-keys: deps
	@[ -f build-sanitize/build.ninja ] || cmake --preset sanitize >/dev/null
	@cmake --build build-sanitize --target fuzz_keys
	@build-sanitize/tests/fuzz/keys/fuzz_keys --seconds $(FUZZ_SECONDS) $(if $(SEED),--seed $(SEED))
