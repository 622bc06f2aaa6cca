# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what the show needs, build it, play it
#   make test   install what the tests need, build everything, run every test
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
CMAKE_BUILD_TYPE ?= RelWithDebInfo
# make's own chatter ("Entering directory ...") between CMake's lines.
MAKEFLAGS += --no-print-directory

.PHONY: all setup setup-test setup-package configure program build run test install package bench test-sanitize fuzz clean

all: build

setup:
	@sh tools/setup.sh run

setup-test:
	@sh tools/setup.sh run test

setup-package:
	@sh tools/setup.sh run package

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) >/dev/null

# The show alone.
program: setup configure
	@cmake --build $(BUILD) -j $(JOBS) --target vornak

# Everything: the show, the capture tool, the tests and the benchmarks.
build: setup-test configure
	@cmake --build $(BUILD) -j $(JOBS)

run: program
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display: make run needs a desktop session (DISPLAY or WAYLAND_DISPLAY is not set)."; exit 1; fi
	@$(BUILD)/vornak

# The package's tests need its tools as well. The tests wait on programs,
# sound servers and the music more than they compute: twice as many run at
# once as there are processors (those that hold wall-clock bounds run alone).
TEST_JOBS ?= $(shell echo $$(($(JOBS) * 2)))
test: build setup-package
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(TEST_JOBS)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package: $(BUILD)/vornak_<version>-<revision>_amd64.deb.
package: setup-package configure
	@cmake --build $(BUILD) -j $(JOBS) --target package

# Speed: Google Benchmark figures and whole-process measurements into BENCHMARKS.md.
bench: setup-test
	@sh tools/bench.sh

# The test suite, and every frame of the whole show drawn, under AddressSanitizer,
# UndefinedBehaviorSanitizer and leak checking.
test-sanitize: setup-test
	@sh tools/test_sanitize.sh

# Every fuzz target for FUZZ_SECONDS seconds each.
fuzz: setup-test
	@sh tools/fuzz.sh $(FUZZ_SECONDS)

clean:
	@rm -rf $(BUILD)

# ---- Windows, cross-built on Debian (tools/windows/) ----
#   make windows           build-windows/vornak.exe and SDL's DLL beside it
#   make windows-package   build-windows/vornak-windows.zip
#   make test-windows      its tests under Wine; the Linux capture tool draws
#                          the frames its picture is compared with
WINDOWS_BUILD ?= build-windows
.PHONY: setup-windows windows windows-package test-windows

setup-windows:
	@sh tools/setup.sh windows

windows: setup-windows
	@sh tools/windows/build.sh $(WINDOWS_BUILD)

windows-package: setup-windows
	@sh tools/windows/build.sh $(WINDOWS_BUILD) windows-package

test-windows: setup-windows setup-test configure
	@cmake --build $(BUILD) -j $(JOBS) --target vornak-capture
	@sh tools/windows/build.sh $(WINDOWS_BUILD) all
	@sh tools/windows/test.sh $(WINDOWS_BUILD)

# The browser: make web writes $(WEB)/ (the page, its script, its .wasm and
# their gzip copies) with Emscripten; make serve-web serves it on 127.0.0.1;
# make test-web drives it in headless Chromium, its frames against the Linux
# capture tool's.
WEB ?= build-web
WEB_PORT ?= 8080
.PHONY: setup-web web serve-web test-web

setup-web:
	@sh tools/setup.sh web
	@[ tools/web/node_modules/.package-lock.json -nt tools/web/package-lock.json ] || \
		npm ci --prefix tools/web --no-audit --no-fund --loglevel=error

web: setup-web
	@sh tools/web/build.sh $(WEB) $(BUILD)

serve-web: web
	@node tools/web/serve.mjs $(WEB) --port $(WEB_PORT)

test-web: web setup-test configure
	@cmake --build $(BUILD) -j $(JOBS) --target vornak-capture
	@ctest --test-dir $(WEB)/cmake --output-on-failure --no-tests=error -j $(JOBS)
