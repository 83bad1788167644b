# The browser build: the show's core compiled to WebAssembly with emscripten, beside the
# browser's port of the platform layer (src/platform/web/) and its music player
# (src/audio/web/). Output: $(OUT)/ holds index.html, kablotz.js, kablotz.wasm,
# Kablotz.ks (the show's data) and the page's scripts, ready for any static web server.
#   make -f web/web.mk OUT=build-web DATA=build
OUT ?= build-web
WORK ?= $(OUT)-work
DATA ?= build
EMXX ?= em++
EMCC ?= emcc
NODE_PATH ?= /usr/share/nodejs
export NODE_PATH

CORE := \
    src/image/surface.cpp src/image/scale_table.cpp src/image/targa.cpp src/platform/file_access.cpp \
    src/platform/platform.cpp src/platform/headless/headless_console.cpp src/platform/timer.cpp \
    src/platform/executable_dir.cpp src/platform/frame_pacer.cpp \
    src/platform/screen_fit.cpp src/platform/terminal.cpp \
    src/archive/archive.cpp src/archive/data_source.cpp src/archive/krel_codec.cpp \
    $(wildcard src/anim/anim.cpp src/anim/anim_draw.cpp src/anim/ycrcb.cpp) \
    $(wildcard src/effects/*.cpp) $(wildcard src/show/*.cpp) \
    src/app/run.cpp src/app/offline_run.cpp src/app/bench.cpp src/app/command_line.cpp \
    src/app/player_controls.cpp \
    src/cli/help_format.cpp src/capture/video_container.cpp
WEB := $(wildcard src/platform/web/*.cpp) src/audio/web/web_music.cpp
ZLIB_DIR := $(WORK)/zlib
ZLIB_SRC := adler32 crc32 deflate inflate inftrees inffast trees zutil compress uncompr
ZLIB_OBJ := $(patsubst %,$(WORK)/obj/zlib/%.o,$(ZLIB_SRC))
OBJ := $(patsubst src/%.cpp,$(WORK)/obj/%.o,$(CORE) $(WEB)) $(WORK)/obj/main.o

VERSION := $(shell grep -m1 '^project.kablotz' CMakeLists.txt | grep -o 'VERSION [0-9.]*' | cut -d' ' -f2)
# -msse2 lets the effects' SSE2 loops compile to WebAssembly SIMD: 2.5 to 9 times as fast here as
# their plain reference loops (AddSurface's alone a little slower). -flto made the program 35 KB smaller (1 KB compressed) but no
# faster; wasm exceptions and bulk memory need a libc and libc++abi that Debian's emscripten
# does not ship.
CXXFLAGS := -std=c++20 -O3 -msimd128 -msse2 -Wall -Wextra -Werror -fexceptions \
    -Isrc -I$(ZLIB_DIR) -I$(WORK)/include -include src/platform/web/compat_bit_cast.h -MMD -MP \
    -DKABLOTZ_VERSION=\"$(VERSION)\"
LDFLAGS := -O3 -fexceptions -sALLOW_MEMORY_GROWTH=1 \
    -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sFORCE_FILESYSTEM=1 \
    -sMODULARIZE=1 -sEXPORT_NAME=KablotzModule -sENVIRONMENT=web \
    -sEXPORTED_RUNTIME_METHODS=callMain,FS,ccall

PAGE := $(wildcard web/page/*)
CHIPTUNE := libopenmpt.worklet.js

all: $(OUT)/kablotz.js $(OUT)/Kablotz.ks $(patsubst web/page/%,$(OUT)/%,$(PAGE)) \
    $(patsubst %,$(OUT)/chiptune3/%,$(CHIPTUNE)) $(OUT)/NOTICES.txt $(OUT)/favicon.png \
    $(OUT)/.precompressed

# Brotli and gzip twins of the large text and program files, for servers that send them.
PACKED := kablotz.js kablotz.wasm Kablotz.ks index.html kablotz-page.js kablotz.css kablotz-worklet.js controls.js \
    $(patsubst %,chiptune3/%,$(CHIPTUNE))
$(OUT)/.precompressed: $(patsubst %,$(OUT)/%,$(PACKED)) web/precompress.mjs
	node web/precompress.mjs $(patsubst %,$(OUT)/%,$(PACKED))
	@touch $@

$(OUT)/favicon.png: $(DATA)/kablotz.png
	@mkdir -p $(OUT)
	cp $< $@

# The music player's libopenmpt, compiled to WebAssembly (BSD), from chiptune3's package (MIT)
# on npm; the page's own worklet (web/page/kablotz-worklet.js) drives it.
web/node_modules/.package-lock.json: web/package.json web/package-lock.json
	cd web && npm ci --no-audit --no-fund
web/node_modules/chiptune3/%: web/node_modules/.package-lock.json ;
$(OUT)/chiptune3/%: web/node_modules/chiptune3/% web/node_modules/.package-lock.json
	@mkdir -p $(dir $@)
	cp web/node_modules/chiptune3/$* $@
$(OUT)/NOTICES.txt: web/NOTICES.txt web/node_modules/chiptune3/LICENSE
	cat $^ > $@

$(OUT)/kablotz.js: $(OBJ) $(ZLIB_OBJ)
	@mkdir -p $(OUT)
	$(EMXX) $(LDFLAGS) -o $@ $^
$(OUT)/kablotz.wasm: $(OUT)/kablotz.js ;

# The show's data; the page fetches it (with a progress bar) into the file system's root.
$(OUT)/Kablotz.ks: $(DATA)/Kablotz.ks
	@mkdir -p $(OUT)
	cp $< $@

$(WORK)/obj/%.o: src/%.cpp | $(ZLIB_DIR)/zlib.h $(WORK)/include/CLI/CLI.hpp
	@mkdir -p $(dir $@)
	$(EMXX) $(CXXFLAGS) -c $< -o $@

# The command line's parser, CLI11, is header-only: Debian's headers, alone on the include path.
$(WORK)/include/CLI/CLI.hpp: /usr/include/CLI/CLI.hpp
	@mkdir -p $(WORK)/include
	rm -rf $(WORK)/include/CLI && cp -r /usr/include/CLI $(WORK)/include/CLI

# The program: the page's options to the show or the bench.
$(WORK)/obj/main.o: web/main.cpp | $(ZLIB_DIR)/zlib.h $(WORK)/include/CLI/CLI.hpp
	@mkdir -p $(dir $@)
	$(EMXX) $(CXXFLAGS) -c $< -o $@

$(WORK)/obj/zlib/%.o: $(ZLIB_DIR)/%.c | $(ZLIB_DIR)/zlib.h
	@mkdir -p $(dir $@)
	$(EMCC) -O3 -c $< -o $@

# zlib from Debian's source package (a deb-src entry: scripts/install-deps).
$(ZLIB_DIR)/zlib.h:
	@mkdir -p $(WORK)/src
	cd $(WORK)/src && apt-get source -qq --download-only zlib && dpkg-source -x --skip-patches zlib_*.dsc zlib
	rm -rf $(ZLIB_DIR) && mv $(WORK)/src/zlib $(ZLIB_DIR)
$(ZLIB_DIR)/%.c: | $(ZLIB_DIR)/zlib.h ;

$(OUT)/%: web/page/%
	@mkdir -p $(OUT)
	cp $< $@

.PHONY: all
-include $(OBJ:.o=.d)
