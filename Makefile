# Entry points for people; the real build is CMake + Ninja (see CMakePresets.json). Each target
# first installs the Debian packages of its own lists in .ci/deps (as root; otherwise it names
# them). Builds and test runs print little when they succeed (.ci/build, .ci/test): their logs
# stay in the build tree.
JOBS := $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: run test test-sanitize test-clang build install uninstall package bench-deps bench fuzz fuzz-keys \
        fuzz-scripts format

# The shell and libkwx, and the tests too once `make test` has switched them on in build/.
build:
	@bash .ci/deps build
	@[ -f build/build.ninja ] || cmake --preset release >/dev/null
	@bash .ci/build build

# Builds the shell alone.
run:
	@bash .ci/deps build
	@[ -f build/build.ninja ] || cmake --preset release >/dev/null
	@bash .ci/build build --target vorn
	@./build/vorn

test:
	@bash .ci/deps build package test
	@grep -qx 'BUILD_TESTING:BOOL=ON' build/CMakeCache.txt 2>/dev/null || \
	  cmake --preset release -DBUILD_TESTING=ON >/dev/null
	@bash .ci/build build
	@bash .ci/test build -j$(JOBS)

test-sanitize:
	@bash .ci/deps build package test
	@[ -f build-sanitize/build.ninja ] || cmake --preset sanitize >/dev/null
	@bash .ci/build build-sanitize
	@bash .ci/test build-sanitize -j$(JOBS)

test-clang:
	@bash .ci/deps build package test clang
	@[ -f build-clang/build.ninja ] || cmake --preset clang >/dev/null
	@bash .ci/build build-clang
	@bash .ci/test build-clang -j$(JOBS)

# Installs under $(DESTDIR)$(PREFIX), stripped, with a list of what it installed in the tree.
# The build tree's owner builds what is missing first; anyone else (sudo make install) installs
# what the owner built and builds nothing, so that no file of build/ changes hands.
install:
	@if [ ! -d build ] || [ "$$(stat -c %u build)" = "$$(id -u)" ]; then \
	  $(MAKE) --no-print-directory build; \
	elif [ ! -x build/vorn ]; then \
	  echo "build/ holds no build: run make build as $$(stat -c %U build) first" >&2; exit 1; \
	fi
	@DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)" --strip
	@rm -f build/install_manifest.txt

# Removes what install put under $(DESTDIR)$(PREFIX): give it the same DESTDIR and PREFIX.
uninstall:
	@DESTDIR="$(DESTDIR)" cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

package: build
	@bash .ci/deps package
	@cmake --build build --target package

# The peer shells (bench/deps) and Google Benchmark for build/bench/bench_stages.
bench-deps:
	@bash bench/deps
	@bash .ci/deps bench

# ROUNDS=n for more or fewer samples per figure.
bench: build bench-deps
	@bash bench/compare.sh -r $(or $(ROUNDS),5)

# Every fuzz target for FUZZ_SECONDS, all at once (a clang build of its own, in build-fuzz/).
fuzz:
	@bash .ci/deps build fuzz
	@[ -f build-fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
	@bash .ci/build build-fuzz --target fuzz_targets
	@tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# Random editor keys typed into the sanitize build's shell for FUZZ_SECONDS; SEED=n replays a run.
fuzz-keys:
	@bash .ci/deps build package test
	@[ -f build-sanitize/build.ninja ] || cmake --preset sanitize >/dev/null
	@bash .ci/build build-sanitize --target fuzz_keys
	@build-sanitize/tests/fuzz/keys/fuzz_keys --seconds $(FUZZ_SECONDS) $(if $(SEED),--seed $(SEED))

# Random scripts under random faults (failed allocations, a memory limit, SIGINT and SIGQUIT),
# run by the sanitize build's shell through every kind of input for FUZZ_SECONDS, in FUZZ_JOBS
# jobs (half the cores by default); SEED=n replays a run. A finding's reproducer goes to
# build-sanitize/fuzz-scripts/findings/.
FUZZ_JOBS ?= $(shell echo $$(( $(JOBS) > 1 ? $(JOBS) / 2 : 1 )))
fuzz-scripts:
	@bash .ci/deps build package test
	@[ -f build-sanitize/build.ninja ] || cmake --preset sanitize >/dev/null
	@bash .ci/build build-sanitize --target fuzz_scripts
	@build-sanitize/tests/fuzz/scripts/fuzz_scripts --seconds $(FUZZ_SECONDS) --jobs $(FUZZ_JOBS) \
	  $(if $(SEED),--seed $(SEED))

# Lays out every tracked C and C++ file as .clang-format says.
format:
	@bash .ci/deps clang-format
	@git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i
