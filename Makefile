# KIRO: `make` builds build/kiro and the log generators; `make test` builds
# with sanitizers and runs every test; `make run` opens a copy of the sample
# log; `make bench` runs the benchmarks; `make fuzz` runs each fuzz target for
# a few seconds (part of `make test`), `make fuzz-long` for as long as asked;
# `make install` puts build/kiro and its manual page under PREFIX
# (/usr/local; DESTDIR is honoured). Each target first installs the Debian
# packages it needs and the machine lacks (tools/install_deps.sh).
JOBS ?= $(shell nproc)
# Seconds for each fuzz target in `make fuzz`; FUZZ_JOBS targets run at a
# time (there and in `make fuzz-long`), FUZZ_TARGETS picks some of them
# (log walker key line_editor config file_entry fold; all by default).
FUZZ_SECONDS ?= 4
FUZZ_JOBS ?= 2
FUZZ_TARGETS ?=
# Seconds for each fuzz target in `make fuzz-long`.
SECONDS ?= 600
PREFIX ?= /usr/local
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

.PHONY: all kiro test run bench fuzz fuzz-long fuzz-build clean sample install

all: kiro

kiro:
	@$(DEPS) build
	$(call configure,.,build,-DCMAKE_BUILD_TYPE=Release -DKIRO_TESTS=OFF)
	cmake --build build -j $(JOBS)

install: kiro
	cmake --install build --prefix "$(PREFIX)"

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

fuzz: fuzz-build
	bash fuzz/run.sh -j $(FUZZ_JOBS) build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Not in CI: e.g. make fuzz-long SECONDS=600 FUZZ_JOBS=3. The corpora in
# build-fuzz/corpus grow from one run to the next.
fuzz-long: fuzz-build
	bash fuzz/run.sh -j $(FUZZ_JOBS) build-fuzz $(SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-test build-bench build-fuzz
