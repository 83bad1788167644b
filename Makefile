# Top-level convenience targets. `make run` and `make test` set up everything they need.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
WEB_BUILD ?= build-web
WEB_PORT ?= 8080
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: all deps configure build build-show data run test test-unit test-asan fuzz golden clean \
	format check-layers install deb test-deb test-tsan web web-serve test-web test-serve

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what showing the demo needs: the executable and the generator.
build-show: configure
	cmake --build $(BUILD) -j $(JOBS) --target kablotz showdata

# The show's pictures, clips and module, generated beside the executable; again only when
# the generator or the score changed since.
data: build-show
	@if [ ! -f $(BUILD)/Kablotz.ks ] || [ ! -f $(BUILD)/kablotz.png ] || [ $(BUILD)/showdata -nt $(BUILD)/Kablotz.ks ] || \
	    [ content/score.txt -nt $(BUILD)/Kablotz.ks ]; then \
	    $(BUILD)/showdata --out $(BUILD) > $(BUILD)/showdata.log && tail -n 2 $(BUILD)/showdata.log; \
	else echo "data: $(BUILD)/Kablotz.ks is up to date"; fi

# Re-records tests/golden/ after an intended change of the pictures.
golden: data
	scripts/refresh-golden

run: data
	$(BUILD)/kablotz $(ARGS)

# bin/kablotz, bin/kistel, bin/anmtool; Kablotz.ks, desktop entry, icon, AppStream metadata,
# man pages, copyright and changelog under
# $(PREFIX)/share.
install: data
	cmake --build $(BUILD) -j $(JOBS) --target kablotz kistel anmtool man-pages changelog
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same files, installing into /usr: $(BUILD)/kablotz_VERSION_amd64.deb.
deb: data
	cmake --build $(BUILD) -j $(JOBS) --target kablotz kistel anmtool man-pages changelog
	cd $(BUILD) && cpack -G DEB

# The package unpacked into a scratch root runs the show with the golden hash.
test-deb: deb
	tests/deb.sh $(BUILD)

test-unit: build data
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# `kablotz-tests` builds every per-layer test binary (tests/LAYER/ -> kablotz-tests-LAYER);
# ctest runs them all.
test-asan: deps
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKABLOTZ_SANITIZE=ON -DKABLOTZ_TOOLS=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target kablotz-tests
	cd $(ASAN_BUILD) && KABLOTZ_DATA_DIR=$(CURDIR)/$(BUILD) ASAN_OPTIONS=detect_leaks=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The threaded parts (the music's mixing thread and device callback, capture's child
# process) under ThreadSanitizer.
test-tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKABLOTZ_TSAN=ON -DKABLOTZ_TOOLS=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target kablotz-tests
	cd $(TSAN_BUILD) && KABLOTZ_DATA_DIR=$(CURDIR)/$(BUILD) TSAN_OPTIONS=halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS) -R '^(Music|Capture|ProgressBar|ShowModuleOnTheDevice)'

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKABLOTZ_SANITIZE=ON -DKABLOTZ_FUZZ=ON -DKABLOTZ_TOOLS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	scripts/fuzz-smoke $(FUZZ_BUILD)

# Folders include only the layers below them, SDL stays in its two folders, libraries never
# print to stdout.
check-layers:
	scripts/check-layers

test: check-layers test-serve test-unit test-deb test-asan test-tsan fuzz test-web

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WEB_BUILD)-work

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The show in the browser: $(WEB_BUILD)/ is a static folder (page, WebAssembly, data) for any
# web server. Built with Debian's emscripten from the same sources as the native show.
web: data
	$(MAKE) -f web/web.mk OUT=$(WEB_BUILD) DATA=$(BUILD) -j $(JOBS)

web-serve: web
	node web/serve.mjs $(WEB_BUILD) $(WEB_PORT)

# The local web server against malformed paths, links out of its folder, other methods,
# validators and precompressed files (Node.js only: no browser build needed).
test-serve: deps
	node --test web/test-serve.mjs

# Headless Chromium over 127.0.0.1: the page plays, the canvas and the music position move,
# Escape ends the show, and the browser's bench hash equals the native one.
test-web: web
	node web/test-web.mjs $(WEB_BUILD) $(BUILD)
