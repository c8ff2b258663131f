# Entry points for people and CI. Each target sets up what it needs first.
PRESET ?= release
BUILD_DIR = build/$(PRESET)

.PHONY: all setup configure build run test bench fuzz test-asan soak clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@test -f $(BUILD_DIR)/build.ninja || cmake --preset $(PRESET)

build: configure
	@cmake --build --preset $(PRESET)

run: build
	@$(BUILD_DIR)/bin/game

test: build
	@ctest --preset $(PRESET)

bench: build
	@$(BUILD_DIR)/bin/cloudhop-bench

clean:
	rm -rf build/release build/asan build/tsan build/fuzz
