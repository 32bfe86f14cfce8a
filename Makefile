# Vokulo: `make play` builds and runs the demo, `make test` builds and runs every test headless,
# `make check GAME=DIR` checks a game's data folder.
BUILD ?= build
SANBUILD ?= build-sanitize
JOBS ?= $(shell nproc)
GAME = $(BUILD)/game

.PHONY: all deps configure build play check test test-sanitize bench clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program and the demo's data, quietly: the build's output is shown when it fails.
play: configure
	@cmake --build $(BUILD) --target vokulo gamedata -j $(JOBS) >$(BUILD)/play-build.log 2>&1 || \
		{ cat $(BUILD)/play-build.log; exit 1; }
	@$(BUILD)/vokulo --root $(GAME) $(ARGS)

# The data checker on a game folder (the demo's by default), built quietly like play.
check: configure
	@cmake --build $(BUILD) --target vokulo-check gamedata -j $(JOBS) >$(BUILD)/check-build.log 2>&1 || \
		{ cat $(BUILD)/check-build.log; exit 1; }
	@$(BUILD)/tools/check/vokulo-check --root $(GAME)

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
