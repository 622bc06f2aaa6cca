# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build, play the show
#   make test   the same set-up, then every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test clean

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

clean:
	@rm -rf $(BUILD)
