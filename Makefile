# KIRO: `make` builds build/kiro and the log generators; `make test` builds
# with sanitizers and runs every test; `make run` opens a copy of the sample
# log; `make bench` runs the benchmarks; `make fuzz` runs the log fuzzer for
# longer. Each target first installs the Debian packages it needs and the
# machine lacks (tools/install_deps.sh).
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
DEPS := tools/install_deps.sh

# $(call configure,SOURCE,BUILD_DIR,CMAKE_ARGS[,ENV]): configures BUILD_DIR with
# Ninja where it is installed (a directory keeps the generator it was first
# made with). CMake's output goes to BUILD_DIR/configure.log and is shown
# when configuration fails.
define configure
	@mkdir -p $(2)
	@gen=; if [ ! -f $(2)/CMakeCache.txt ] && command -v ninja >/dev/null; then gen="-G Ninja"; fi; \
	$(4) cmake -S $(1) -B $(2) $$gen $(3) >$(2)/configure.log 2>&1 || \
	{ cat $(2)/configure.log >&2; echo "make: configuring $(2) failed (log: $(2)/configure.log)" >&2; exit 1; }
endef

.PHONY: all kiro test run bench fuzz fuzz-build clean sample

all: kiro

kiro:
	@$(DEPS) build
	$(call configure,.,build,-DCMAKE_BUILD_TYPE=Release -DKIRO_TESTS=OFF)
	cmake --build build -j $(JOBS)

sample: kiro
	build/tools/make_sample_log examples/sample.log

test:
	@$(DEPS) build test fuzz
	$(call configure,.,build-test,-DCMAKE_BUILD_TYPE=Debug -DKIRO_SANITIZE=ON)
	cmake --build build-test -j $(JOBS)
	ctest --test-dir build-test --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)
	@# The optimised build warns where the debug build does not: build it too,
	@# so that `make` and `make run` cannot break unseen.
	$(MAKE) --no-print-directory kiro

# A fresh copy each time: deleting in KIRO and answering the rewrite question
# rewrites the copy, never the tracked sample.
run: kiro
	cp -f examples/sample.log build/sample.log
	build/kiro build/sample.log

bench:
	@$(DEPS) build bench
	$(call configure,.,build-bench,-DCMAKE_BUILD_TYPE=Release -DKIRO_TESTS=OFF -DKIRO_BENCH=ON)
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

fuzz-build:
	@$(DEPS) build fuzz
	$(call configure,fuzz,build-fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo,CXX=clang++)
	cmake --build build-fuzz -j $(JOBS)

fuzz:
	@if [ -f fuzz/CMakeLists.txt ]; then $(MAKE) --no-print-directory fuzz-build && bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS); fi

clean:
	rm -rf build build-test build-bench build-fuzz
