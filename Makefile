# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build, play the show
#   make test   the same set-up, then every test
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: all setup configure build run test install bench test-sanitize fuzz clean

all: build

setup:
	@sh tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display: make run needs a desktop session (DISPLAY or WAYLAND_DISPLAY is not set)."; exit 1; fi
	@$(BUILD)/vornak

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Speed: Google Benchmark figures and whole-process measurements into BENCHMARKS.md.
bench: setup
	@sh tools/bench.sh

# The whole test suite and a capture of the whole show under AddressSanitizer,
# UndefinedBehaviorSanitizer and leak checking.
test-sanitize: setup
	@sh tools/test_sanitize.sh

# Every fuzz target for FUZZ_SECONDS seconds each.
fuzz: setup
	@sh tools/fuzz.sh $(FUZZ_SECONDS)

clean:
	@rm -rf $(BUILD)
