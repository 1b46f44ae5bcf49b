# Thin wrapper around CMake: `make run` and `make test` set up everything.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it links, not every test.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target scrivelark
	$(BUILD)/src/app/scrivelark

# The permission tests first, so the log shows which user they really ran as;
# then every test, whose summary closes the run.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -R '_unprivileged$$' \
	  && grep -h '^run-unprivileged: running' Testing/Temporary/LastTest.log
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; }; done; true

clean:
	rm -rf $(BUILD)
