# Top-level convenience targets. `make run` and `make test` set up everything they need.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all deps configure build data run test test-unit test-asan fuzz golden clean format \
	check-layers

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The show's pictures, clips and module, generated beside the executable; again only when
# the generator or the score changed since.
data: build
	@if [ ! -f $(BUILD)/Kablotz.ks ] || [ $(BUILD)/showdata -nt $(BUILD)/Kablotz.ks ] || \
	    [ content/score.txt -nt $(BUILD)/Kablotz.ks ]; then \
	    $(BUILD)/showdata --out $(BUILD) > $(BUILD)/showdata.log && tail -n 2 $(BUILD)/showdata.log; \
	else echo "data: $(BUILD)/Kablotz.ks is up to date"; fi

# Re-records tests/golden/ after an intended change of the pictures.
golden: data
	scripts/refresh-golden

run: data
	$(BUILD)/kablotz $(ARGS)

test-unit: data
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKABLOTZ_SANITIZE=ON -DKABLOTZ_TOOLS=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target kablotz-tests
	cd $(ASAN_BUILD) && KABLOTZ_DATA_DIR=$(CURDIR)/$(BUILD) ASAN_OPTIONS=detect_leaks=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKABLOTZ_SANITIZE=ON -DKABLOTZ_FUZZ=ON -DKABLOTZ_TOOLS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	scripts/fuzz-smoke $(FUZZ_BUILD)

# Folders include only the layers below them, SDL stays in its two folders, libraries never
# print to stdout.
check-layers:
	scripts/check-layers

test: check-layers test-unit test-asan fuzz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
