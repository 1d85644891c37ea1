# The two commands of the README, and a few more, over the one CMake build.

BUILD      := build
SAN_BUILD  := build-sanitize
FUZZ_BUILD := build-fuzz
JOBS       := $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR   := demo

.PHONY: all deps build run test test-plain test-sanitize fuzz bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# A demonstration station on the simulated line, drawn in this terminal.
run: build
	@[ -d $(DEMO_DIR) ] || $(BUILD)/vernibox --init $(DEMO_DIR)
	cd $(DEMO_DIR) && ../$(BUILD)/vernibox --sim ../station/demo.scn --realtime

test: deps test-plain test-sanitize fuzz

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVERNIBOX_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The receiver and the recognisers under libFuzzer and AddressSanitizer for
# a minute, growing the corpus kept in the fuzz build.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVERNIBOX_FUZZ=ON -DVERNIBOX_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vernibox-fuzz-receiver
	mkdir -p $(FUZZ_BUILD)/corpus
	cd $(FUZZ_BUILD) && ./vernibox-fuzz-receiver -max_total_time=60 corpus

bench: build
	$(BUILD)/vernibox-bench
	$(BUILD)/vernibox-bench-receiver
	$(BUILD)/vernibox-bench-transmit

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
