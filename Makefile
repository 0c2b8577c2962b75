# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
JOBS ?= $(shell nproc)
SANITIZE := $(if $(filter true,$(CI)),ON,OFF)
# CI builds with level-1 debug information: sanitizer reports keep functions and lines, and the
# build is much cheaper. A developer's `make test` keeps full debug information for the debugger.
LEAN_DEBUG := $(if $(filter true,$(CI)),ON,OFF)
# CI compiles with clang: its -O0 ASan+UBSan code takes half the CPU time of gcc's, most of a clean
# build. gcc stays the compiler of `make build` and of a developer's `make test`; CI's check of the
# files a commit changes compiles them with gcc, so that what gcc refuses still fails CI.
TEST_CC := $(if $(filter true,$(CI)),clang,cc)
TEST_CXX := $(if $(filter true,$(CI)),clang++,c++)
CI_CHECK_CXX := $(if $(filter true,$(CI)),g++)
TEST_CONFIG := -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=$(SANITIZE) -DZOLT_LEAN_DEBUG=$(LEAN_DEBUG) \
    -DCMAKE_C_COMPILER=$(TEST_CC) -DCMAKE_CXX_COMPILER=$(TEST_CXX)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR ?= $(HOME)/.cache/ccache

.PHONY: deps run test test-build test-configured test-run bench build format format-check check-layers check-headers check-headers-changed tidy clean fuzz coverage

# `make run` (and `make build`) install only what building and running need; the rest also what
# testing needs (the database server, the test frameworks).
DEPS_FOR ?= test
build run: DEPS_FOR = run

deps:
	@bash scripts/deps.sh $(DEPS_FOR)

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD_DIR)

test: test-build
	$(MAKE) --no-print-directory test-run

# A test build folder made with the other compiler is configured afresh: CMake itself would drop its
# cache on the change of compiler, and with it the other settings of this command line (the build
# would quietly lose its sanitizers).
test-build: deps
	@cached=$$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' $(TEST_BUILD_DIR)/CMakeCache.txt 2>/dev/null); \
	if [ -n "$$cached" ] && [ "$$(command -v $$cached)" != "$$(command -v $(TEST_CXX))" ]; then \
	    echo "$(TEST_BUILD_DIR) was made with $$cached: configured afresh for $(TEST_CXX)"; \
	    rm -rf $(TEST_BUILD_DIR)/CMakeCache.txt $(TEST_BUILD_DIR)/CMakeFiles; \
	fi
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja $(TEST_CONFIG)
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)

test-run:
	cd $(TEST_BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLT_BUILD_TESTS=OFF -DZOLT_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do echo "== $$b"; $$b; done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Checks of the code's shape. format-check and check-layers (with the line-code and shared-helper
# checks and their own cases) are quick and run in CI; check-headers compiles every file alone
# (several minutes) and is run before an issue is closed; CI runs it on the files its commit changes (check-headers-changed).
format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Both read a configured build folder (its compile commands); neither needs a build, so an existing
# configuration is used as it is.
test-configured: deps
	@test -f $(TEST_BUILD_DIR)/compile_commands.json || cmake -S . -B $(TEST_BUILD_DIR) -G Ninja $(TEST_CONFIG)

check-layers: test-configured
	python3 scripts/check_layers_test.py
	python3 scripts/check_layers.py $(TEST_BUILD_DIR)
	python3 scripts/check_linecodes_test.py
	python3 scripts/check_linecodes.py
	python3 scripts/check_helpers_test.py
	python3 scripts/check_helpers.py
	python3 scripts/check_testboxes_test.py
	python3 scripts/check_testboxes.py

check-headers: test-configured
	python3 scripts/check_headers.py $(TEST_BUILD_DIR) -j $(JOBS)

check-headers-changed: test-configured
	bash scripts/check_headers_changed.sh $(TEST_BUILD_DIR) $(JOBS) $(CI_CHECK_CXX)

# Fuzzing, apart from make test and CI: every reader of outside files (fuzz/) under libFuzzer with
# clang's AddressSanitizer and UndefinedBehaviorSanitizer, FUZZ_SECONDS each. A failing input is kept in
# fuzz/regressions/, which the test suite replays.
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/deps.sh fuzz
	bash scripts/fuzz.sh $(FUZZ_SECONDS) $(JOBS)

# The test suite's reach, apart from make test and CI: the suite built with gcc's --coverage in
# build-coverage, run, and its line and branch coverage printed per folder (gcovr).
coverage:
	@bash scripts/deps.sh coverage
	bash scripts/coverage.sh $(JOBS)

tidy: deps
	cmake -S . -B build-tidy -G Ninja -DZOLT_CLANG_TIDY=ON
	cmake --build build-tidy -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) build-bench build-tidy build-fuzz build-coverage
