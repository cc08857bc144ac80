# Top-level entry points. Each first installs the missing Debian packages of its own set
# (scripts/install-deps SET): `make play` needs no PostgreSQL, clang, keyring or X server.
#   make play   build and play the game on the embedded research server
#   make server build the research server alone (no SDL, Cairo or game code) into $(SERVER_BUILD)/
#   make test   build with sanitizers and run every test
#   make bench  build optimised and run the benchmarks, then print the performance budget
#   make fuzz   build the fuzz targets with clang and libFuzzer and run each for a while
#   make web    build the game for the browser (WebAssembly) into build-web/site
#   make web-test  build it and play it in headless Chromium against nimbrel-server --web
#   make deb    build optimised and make the Debian packages nimbrel and nimbrel-server in $(BUILD)/

BUILD      ?= build
SERVER_BUILD ?= build-server
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
# The native build whose generated assets the web build packs and whose nimbrel-server the web
# test serves it with (CI passes the test build, which it has already made).
NATIVE_BUILD ?= $(BUILD)
# Seconds each fuzz target runs under `make fuzz`.
FUZZ_SECONDS ?= 120
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps build server play test bench fuzz web web-test deb format clean

all: build

# Every set but the browser's.
deps:
	@scripts/install-deps

build:
	@scripts/install-deps play
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_TESTS=OFF -DNIMBREL_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/nimbrel $(ARGS)

server:
	@scripts/install-deps server
	cmake -S . -B $(SERVER_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_GAME=OFF \
	  -DNIMBREL_TESTS=OFF -DNIMBREL_BENCH=OFF
	cmake --build $(SERVER_BUILD) -j $(JOBS)

test:
	@scripts/install-deps test
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DNIMBREL_SANITIZE=ON -DNIMBREL_BENCH=OFF
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

deb: build
	cd $(BUILD) && cpack -G DEB

# Every bench program runs in turn; each leaves its console text (and, for Google Benchmark
# programs, its JSON results) in $(BUILD)/bench-results/, which the budget table then summarises.
bench:
	@scripts/install-deps bench
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_TESTS=OFF -DNIMBREL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	@rm -rf $(BUILD)/bench-results && mkdir -p $(BUILD)/bench-results
	@for b in $(BUILD)/bench/*/bench_*; do \
	  [ -x "$$b" ] || continue; n=$$(basename "$$b"); out=$(BUILD)/bench-results/$$n; echo "== $$b"; \
	  { BENCHMARK_OUT=$$out.json BENCHMARK_OUT_FORMAT=json "$$b" 2>&1; echo $$? > $$out.status; } | tee $$out.txt; \
	  [ "$$(cat $$out.status)" = 0 ] || exit 1; \
	done
	@$(BUILD)/bench/budget/budget_table --results $(BUILD)/bench-results

# Real fuzzers: the project built with clang, libFuzzer and AddressSanitizer in $(FUZZ_BUILD)/;
# each target starts from its committed corpus (fuzz/corpus/<target>/), keeps what it learns in
# $(FUZZ_BUILD)/corpus/<target>/ and writes any crashing input to $(FUZZ_BUILD)/findings/.
# clang warns about a few things gcc does not; in this build they stay warnings.
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer \
  -Wno-error=unused-private-field -Wno-error=mismatched-tags
fuzz:
	@scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_C_FLAGS=$(FUZZ_FLAGS)" "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)" \
	  -DNIMBREL_FUZZ=ON -DNIMBREL_TESTS=OFF -DNIMBREL_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@mkdir -p $(FUZZ_BUILD)/findings
	@for t in $$(ls fuzz/corpus); do \
	  echo "== $$t for $(FUZZ_SECONDS) s"; mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  $(FUZZ_BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/findings/$$t- $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

# The browser build: the wasm libraries come from scripts/build-web-deps (built once per machine
# into ~/.cache/nimbrel/web-deps), the artwork from the native build's generator.
# emcc's JavaScript tools look for their node modules in Debian's folder.
export NODE_PATH := /usr/share/nodejs
# Debian's python, not a shim in front of it: emcc runs once per source file.
export EMSDK_PYTHON := /usr/bin/python3
web:
	@scripts/install-deps web
	@[ -f $(NATIVE_BUILD)/build.ninja ] || cmake -S . -B $(NATIVE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_TESTS=OFF -DNIMBREL_BENCH=OFF
	cmake --build $(NATIVE_BUILD) -j $(JOBS) --target nimbrel_assets nimbrel-server
	@prefix=$$(scripts/build-web-deps | tail -n 1) && \
	  emcmake cmake -S . -B $(WEB_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	    -DNIMBREL_WEB_DEPS="$$prefix" -DNIMBREL_WEB_ASSETS=$(abspath $(NATIVE_BUILD))/assets
	cmake --build $(WEB_BUILD) -j $(JOBS)

web-test: web
	/usr/bin/python3 tests/web/browser_test.py --server $(NATIVE_BUILD)/server/nimbrel-server \
	  --site $(WEB_BUILD)/site --out $(WEB_BUILD)/test-output

format:
	find engine src proto server tools tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(WEB_BUILD)
