# Thin wrapper around CMake: `make run` and `make test` set up everything.
BUILD ?= build
# `make run` builds the program alone, without tests, in a folder of its own.
RUN_BUILD ?= build-run
# `make check-sanitizers` builds and runs the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a folder of its own.
SAN_BUILD ?= build-san
# Test folders it builds and runs, e.g. "store common editing"; empty: all.
SAN_FOLDERS ?=
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test check-sanitizers bench clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

$(RUN_BUILD)/build.ninja: | deps
	cmake -S . -B $(RUN_BUILD) -G Ninja -DSCRIVELARK_BUILD_TESTS=OFF $(CMAKE_ARGS)

run: deps $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS) --target scrivelark
	$(RUN_BUILD)/src/app/scrivelark

# The permission tests first, so the log shows which user they really ran as;
# then every test, whose summary closes the run.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -R '_unprivileged$$' \
	  && grep -h '^run-unprivileged: running' Testing/Temporary/LastTest.log
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

$(SAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DSCRIVELARK_SANITIZE=address,undefined \
	  -DSCRIVELARK_BUILD_BENCHMARKS=OFF $(CMAKE_ARGS)

empty :=
space := $(empty) $(empty)
san_targets = $(basename $(notdir $(foreach f,$(SAN_FOLDERS),$(wildcard tests/$(f)/tst_*.cpp))))
san_labels = $(if $(SAN_FOLDERS),-L '^($(subst $(space),|,$(strip $(SAN_FOLDERS))))$$')

check-sanitizers: deps $(SAN_BUILD)/build.ninja
	cmake --build $(SAN_BUILD) -j $(JOBS) $(if $(san_targets),--target $(san_targets))
	cd $(SAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(san_labels)

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; }; done; true

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(SAN_BUILD)
