# Vokulo: `make play` builds and runs the demo, `make test` builds and runs every test headless,
# `make check GAME=DIR` checks a game's data folder, `make test-game GAME=DIR` runs a game's own tests
# (ACCEPT=1 writes their expected files), `make web` builds the page that plays a game in
# a browser, `make test-web` tests that page in Chromium, `make fuzz` runs the fuzz targets and
# `make test-tsan` the window tests under ThreadSanitizer, `make tiled GAME=DIR` sets a game folder up
# for the Tiled map editor and `make test-tiled` tests that through the real Tiled, `make dist
# GAME=DIR` packs a game for Linux players, `make deb` the engine as a Debian package, and
# `make test-ship` tests both.
BUILD ?= build
SANBUILD ?= build-sanitize
FUZZBUILD ?= build-fuzz
TSANBUILD ?= build-tsan
FUZZ_SECONDS ?= 60
WEBBUILD ?= build-emscripten
WEBOUT ?= build-web
JOBS ?= $(shell nproc)
GAME = $(BUILD)/game
WEBTESTS = tests/web
RELEASEBUILD ?= build-release
DIST ?= dist

.PHONY: all deps configure build play check test-game release dist deb test-ship test test-sanitize fuzz test-tsan bench bench-window bench-web web test-web tiled test-tiled clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program, the demo's data and the starter game of "vokulo new", quietly: the build's
# output is shown when it fails.
play: configure
	@cmake --build $(BUILD) --target vokulo gamedata starterdata -j $(JOBS) >$(BUILD)/play-build.log 2>&1 || \
		{ cat $(BUILD)/play-build.log; exit 1; }
	@$(BUILD)/vokulo --root $(GAME) $(ARGS)

# The data checker on a game folder (the demo's by default), built quietly like play.
check: configure
	@cmake --build $(BUILD) --target vokulo-check gamedata -j $(JOBS) >$(BUILD)/check-build.log 2>&1 || \
		{ cat $(BUILD)/check-build.log; exit 1; }
	@$(BUILD)/tools/check/vokulo-check --root $(GAME)

# A game's own tests: the scenes in GAME/tests played headless and compared (vokulo test).
test-game: configure
	@cmake --build $(BUILD) --target vokulo -j $(JOBS) >$(BUILD)/test-game-build.log 2>&1 || \
		{ cat $(BUILD)/test-game-build.log; exit 1; }
	@$(BUILD)/vokulo test $(if $(ACCEPT),--accept) "$(GAME)"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DVOKULO_SANITIZE=ON -DVOKULO_BENCH=OFF >/dev/null
	@cmake --build $(SANBUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SANBUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets (clang, AddressSanitizer and UBSan), each run FUZZ_SECONDS on its seeds in
# fuzz/corpus and on what earlier runs found; a finding fails with the report and the input.
fuzz:
	@bash tools/install-deps.sh clang
	@cmake -S . -B $(FUZZBUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOKULO_FUZZ=ON \
		-DVOKULO_TESTS=OFF -DVOKULO_BENCH=OFF >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzztargets
	bash fuzz/run.sh $(FUZZBUILD) $(FUZZ_SECONDS)

# The real-window test, a scripted window session and the sound test under ThreadSanitizer (clang); reports from the
# system's GL driver are suppressed (tests/realwindow/tsan.supp), any other ends the run.
TSAN_OPTIONS_RUN = suppressions=$(abspath tests/realwindow/tsan.supp) halt_on_error=1 exitcode=66
test-tsan:
	@bash tools/install-deps.sh clang
	@cmake -S . -B $(TSANBUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOKULO_TSAN=ON \
		-DVOKULO_TESTS=OFF -DVOKULO_BENCH=OFF >/dev/null
	@cmake --build $(TSANBUILD) -j $(JOBS) --target vokulo gamedata
	TSAN_OPTIONS="$(TSAN_OPTIONS_RUN)" bash tests/realwindow/run.sh $(TSANBUILD)/vokulo $(TSANBUILD)/game
	TSAN_OPTIONS="$(TSAN_OPTIONS_RUN)" bash tests/realwindow/session.sh $(TSANBUILD)/vokulo $(TSANBUILD)/game
	TSAN_OPTIONS="$(TSAN_OPTIONS_RUN)" bash tests/realwindow/sound.sh $(TSANBUILD)/vokulo $(TSANBUILD)/game

bench: build
	$(BUILD)/bench/vokulo_bench

bench-window: build
	bash bench/window/run.sh $(BUILD)/bench/vokulo-windowbench $(BUILD)/vokulo $(GAME) $(ARGS)

# The demo's page (built in build/web, as test-web builds it): the size of each file to download.
bench-web:
	@$(MAKE) --no-print-directory web GAME=$(BUILD)/game WEBOUT=$(BUILD)/web
	bash bench/web/size.sh $(BUILD)/web

# The page: the demo by default, or any game folder with GAME=DIR (FONT.DAT and KARVELT), packed
# without the author's files (tools/ship/authorfiles).
web:
	@bash tools/install-deps.sh web
	@if [ "$$(realpath -m -- "$(GAME)")" = "$$(realpath -m -- "$(BUILD)/game")" ]; then \
	    bash tools/install-deps.sh && \
	    cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && \
	    cmake --build $(BUILD) -j $(JOBS) --target gamedata >/dev/null; fi
	@[ -f "$(GAME)/FONT.DAT" ] && [ -d "$(GAME)/KARVELT" ] || \
	    { echo "make web: $(GAME) holds no game: FONT.DAT and the folder KARVELT must be in it" >&2; exit 1; }
	@echo "Building the page of $(GAME) with Emscripten..."
	@mkdir -p $(WEBBUILD)
	@bash tools/ship/gamecopy.sh "$(GAME)" "$(WEBBUILD)/game"
	@{ emcmake cmake -S web -B $(WEBBUILD) -DVOKULO_GAME="$$(realpath -m -- "$(WEBBUILD)/game")" -DVOKULO_WEB_OUT="$$(realpath -m -- "$(WEBOUT)")" && \
	    NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH} cmake --build $(WEBBUILD) -j $(JOBS); } \
	    >$(WEBBUILD)/web-build.log 2>&1 || { cat $(WEBBUILD)/web-build.log; exit 1; }
	@echo "The page is in $(WEBOUT)/: index.html, page.js, page.css, vokulo.js, vokulo.wasm, vokulo.data."
	@out='$(WEBOUT)'; case "$$out" in *[[:space:]]*) out="'$$out'";; esac; \
	    echo "Serve it with:  python3 -m http.server -d $$out   then open http://localhost:8000/"

# The demo's page (built in build/web) in headless Chromium, checked against headless runs of the program.
test-web:
	@$(MAKE) --no-print-directory web GAME=$(BUILD)/game WEBOUT=$(BUILD)/web
	@bash tools/install-deps.sh browser
	@cmake --build $(BUILD) -j $(JOBS) --target vokulo >/dev/null
	@cd $(WEBTESTS) && { [ node_modules/.package-lock.json -nt package-lock.json ] || \
	    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error; }
	VOKULO="$(abspath $(BUILD))/vokulo" VOKULO_GAME="$(abspath $(BUILD))/game" VOKULO_PAGE="$(abspath $(BUILD))/web" \
	    node --test $(WEBTESTS)/page.test.js
	bash $(WEBTESTS)/gamefolder.sh $(BUILD)/game

# A Tiled project in the game folder (the demo's by default) whose extension opens and saves its maps.
tiled:
	@if [ "$$(realpath -m -- "$(GAME)")" = "$$(realpath -m -- "$(BUILD)/game")" ]; then \
	    bash tools/install-deps.sh && \
	    cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && \
	    cmake --build $(BUILD) -j $(JOBS) --target gamedata >/dev/null; fi
	@bash tools/tiled/project.sh "$(GAME)"

# The extension through the real Tiled command line, with no display, on the demo's data.
test-tiled: configure
	@bash tools/install-deps.sh tiled
	@cmake --build $(BUILD) -j $(JOBS) --target vokulo gamedata >/dev/null
	bash tests/tiled/run.sh $(BUILD)/vokulo $(BUILD)/game

# The release build that the packages for players are made from: the programs built with Debian's
# flags for packages (optimised, hardened), the demo and the starter game, no tests.
release:
	@bash tools/install-deps.sh deb
	@mkdir -p $(RELEASEBUILD)
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all && \
	    cmake -S . -B $(RELEASEBUILD) -DCMAKE_BUILD_TYPE=Release -DVOKULO_TESTS=OFF -DVOKULO_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >$(RELEASEBUILD)/release-build.log 2>&1 && \
	    cmake --build $(RELEASEBUILD) -j $(JOBS) >>$(RELEASEBUILD)/release-build.log 2>&1 || \
	    { cat $(RELEASEBUILD)/release-build.log; exit 1; }

# A game for players (GAME=DIR, the demo by default): $(DIST)/NAME-VERSION-linux-ARCH.tar.gz with the
# program, the game, a launcher and a README, NAME and VERSION from the game's game.ini.
dist: release
	@bash tools/ship/dist.sh $(RELEASEBUILD) "$(if $(filter command line,$(origin GAME)),$(GAME),$(RELEASEBUILD)/game)" $(DIST)

# The engine as a Debian package, $(DIST)/vokulo_VERSION_ARCH.deb, and lintian's report on it.
deb: release
	@deb=$$(bash tools/ship/deb.sh $(RELEASEBUILD) $(DIST)) && echo "Wrote $$deb" && \
	    lintian --fail-on error,warning "$$deb"

# The packages tested: a new game's archive unpacked and played through its launcher; the Debian
# package's contents, lintian, and its program played from a folder it is unpacked into.
test-ship: release
	bash tests/ship/run.sh $(RELEASEBUILD)

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD) $(TSANBUILD) $(WEBBUILD) $(WEBOUT) $(RELEASEBUILD) $(DIST)
