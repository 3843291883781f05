# KIRO: `make` builds build/kiro; `make test` builds with sanitizers and runs
# every test; `make run` opens the sample log; `make bench` runs the
# benchmarks; `make fuzz` runs the log fuzzer for longer.
JOBS ?= $(shell nproc)
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)
FUZZ_SECONDS ?= 20

.PHONY: all kiro test run bench fuzz fuzz-build clean sample

all: kiro

kiro:
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=Release -DKIRO_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS) --target kiro

sample: kiro
	cmake --build build -j $(JOBS) --target make_sample_log
	build/tools/make_sample_log examples/sample.log

test:
	cmake -S . -B build-test $(GEN) -DCMAKE_BUILD_TYPE=Debug -DKIRO_SANITIZE=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	ctest --test-dir build-test --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)

run: kiro
	build/kiro examples/sample.log

bench:
	cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DKIRO_TESTS=OFF -DKIRO_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

fuzz-build:
	CXX=clang++ cmake -S fuzz -B build-fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j $(JOBS)

fuzz:
	@if [ -f fuzz/CMakeLists.txt ]; then $(MAKE) --no-print-directory fuzz-build && bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS); fi

clean:
	rm -rf build build-test build-bench build-fuzz
