# Entry points for people and CI. Each target sets up what it needs first.
PRESET ?= release
BUILD_DIR = build/$(PRESET)
# How long `make soak` plays; CI runs a short soak as part of the tests.
SOAK_SECONDS ?= 600

# `make install` puts the game in $(PREFIX) (under $(DESTDIR) when given).
PREFIX ?= /usr/local

.PHONY: all setup configure build run install test bench fuzz fuzz-smoke test-asan soak clean

all: build

setup:
	@bash scripts/setup.sh

# Extra cache settings for a fresh configure, e.g. CMAKE_ARGS=-DCLOUDHOP_WERROR=ON.
CMAKE_ARGS ?=

configure: setup
	@test -f $(BUILD_DIR)/build.ninja || cmake --preset $(PRESET) $(CMAKE_ARGS)

build: configure
	@cmake --build --preset $(PRESET)

run: build
	@$(BUILD_DIR)/bin/game

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

test: build
	@ctest --preset $(PRESET)

bench: build
	@$(BUILD_DIR)/bin/cloudhop-bench
	@bash bench/startup.sh $(BUILD_DIR)
	@bash bench/cpu.sh $(BUILD_DIR)

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# sound tests, the only ones with threads of their own, under ThreadSanitizer.
test-asan: setup
	@test -f build/asan/build.ninja || cmake --preset asan
	@cmake --build --preset asan
	@ctest --preset asan
	@test -f build/tsan/build.ninja || cmake --preset tsan
	@cmake --build --preset tsan --target cloudhop_sound_tests
	@ctest --preset tsan

# The libFuzzer targets (clang); fuzz-smoke runs each for a few seconds.
fuzz: setup
	@test -f build/fuzz/build.ninja || cmake --preset fuzz
	@cmake --build --preset fuzz --target cloudhop_fuzzers

fuzz-smoke: fuzz
	@ctest --preset fuzz

soak: build
	@$(BUILD_DIR)/tests/cloudhop-soak --seconds $(SOAK_SECONDS)

clean:
	rm -rf build/release build/asan build/tsan build/fuzz
