# Vokulo: `make play` builds and runs the demo, `make test` builds and runs every test headless.
BUILD ?= build
SANBUILD ?= build-sanitize
JOBS ?= $(shell nproc)
GAME = $(BUILD)/game

.PHONY: all deps build play test test-sanitize bench clean

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/vokulo --root $(GAME) $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DVOKULO_SANITIZE=ON -DVOKULO_BENCH=OFF >/dev/null
	@cmake --build $(SANBUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SANBUILD) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/vokulo_bench

clean:
	rm -rf $(BUILD) $(SANBUILD)
