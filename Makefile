# The two commands of the README, and a few more, over the one CMake build.

BUILD      := build
SAN_BUILD  := build-sanitize
FUZZ_BUILD := build-fuzz
JOBS       := $(shell nproc 2>/dev/null || echo 2)
# Options of the modem bench, e.g. `make bench MODEM_BENCH=--quick`.
MODEM_BENCH :=
DEMO_DIR   := demo
# What installs the packages that are missing (`make run INSTALL_DEPS=true`
# skips it).
INSTALL_DEPS := scripts/install-deps
# Options of the real-time bench, e.g. `make bench REALTIME_BENCH="--minutes 1"`
# for a one-minute loaded exchange in place of ten.
REALTIME_BENCH :=
# What the day-long soak of `make bench` adds to kills and noise: a disk
# that fills (--disk), callers who vanish and strangers' calls (--hostile).
SOAK_FAULTS := --disk --hostile

.PHONY: all deps build run test test-plain test-sanitize fuzz bench clean

all: build

deps:
	@$(INSTALL_DEPS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# A demonstration station on the simulated line, drawn in this terminal,
# with what the mailbox transmits beside it. Only the program is built (an
# existing build directory keeps its own configuration), and the station's
# QUIT and Alt-X end it with status 0.
run:
	@echo "vernibox demonstration on a simulated line, no radio: 10 s in a station calls the mailbox, lists its mail, leaves a message, reads it back and signs off (5 minutes)."
	@echo "The mailbox window shows what the caller sends; with tmux, a pane below it shows what the mailbox transmits. A key while the line is quiet opens the sysop console: QUIT there ends the demonstration, TERM enters the terminal (Alt-X leaves)."
	@$(INSTALL_DEPS)
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build $(BUILD) -j $(JOBS) --target vernibox
	@$(BUILD)/vernibox-demo $(DEMO_DIR)

test: deps test-plain test-sanitize fuzz

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVERNIBOX_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets under libFuzzer and AddressSanitizer for a minute in all,
# the receiver and the recognisers the longest; each grows its own corpus
# kept in the fuzz build.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVERNIBOX_FUZZ=ON -DVERNIBOX_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vernibox-fuzz-receiver vernibox-fuzz-dispatch \
		vernibox-fuzz-store vernibox-fuzz-terminal-files
	cd $(FUZZ_BUILD) && mkdir -p corpus corpus-dispatch corpus-store corpus-terminal-files
	cd $(FUZZ_BUILD) && ./vernibox-fuzz-receiver -max_total_time=25 corpus
	cd $(FUZZ_BUILD) && ./vernibox-fuzz-dispatch -max_total_time=12 corpus-dispatch
	cd $(FUZZ_BUILD) && ./vernibox-fuzz-store -max_total_time=12 corpus-store
	cd $(FUZZ_BUILD) && ./vernibox-fuzz-terminal-files -max_total_time=11 corpus-terminal-files

bench: build
	$(BUILD)/vernibox-bench
	$(BUILD)/vernibox-bench-receiver
	$(BUILD)/vernibox-bench-transmit
	$(BUILD)/vernibox-bench-modem $(MODEM_BENCH)
	$(BUILD)/vernibox-bench-realtime $(REALTIME_BENCH)
	$(BUILD)/vernibox-soak --binary $(BUILD)/vernibox --hours 24 --seed 1 $(SOAK_FAULTS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
