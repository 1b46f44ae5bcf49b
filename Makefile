# Thin wrapper around CMake: `make run` and `make test` set up everything.
BUILD ?= build
# `make run` builds the program alone, without tests, in a folder of its own.
RUN_BUILD ?= build-run
# `make check-sanitizers` builds and runs the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a folder of its own.
SAN_BUILD ?= build-san
# Test folders it builds and runs, e.g. "store common editing"; empty: all.
SAN_FOLDERS ?=
# `make check-threads` builds the tests that start threads with
# ThreadSanitizer, in a folder of its own, and runs them.
TSAN_BUILD ?= build-tsan
THREAD_TESTS ?= tst_notesession tst_autosave tst_settingswriter tst_preview tst_previewpane \
  tst_backlinkspanel tst_notelistupdate tst_windowsession tst_editor_spellcheck tst_windowstartup \
  tst_replacedcheck tst_windowupgrade tst_windownoteactions tst_windowhistory tst_windowconflicts \
  tst_revisioncomparison
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test check-sanitizers check-threads bench clean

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

$(TSAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DSCRIVELARK_SANITIZE=thread \
	  -DSCRIVELARK_BUILD_BENCHMARKS=OFF $(CMAKE_ARGS)

# Qt is not built with ThreadSanitizer: tests/tsan.supp names the reports that
# come from Qt's own unchecked code. Some kernels place memory where this
# ThreadSanitizer cannot run unless address randomisation is off.
no_aslr = $(shell setarch -R true 2>/dev/null && echo setarch -R)

check-threads: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(THREAD_TESTS)
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp ignore_noninstrumented_modules=1 halt_on_error=1 second_deadlock_stack=1" \
	  $(no_aslr) ctest --output-on-failure -j $(JOBS) -R '^($(subst $(space),|,$(strip $(THREAD_TESTS))))$$'

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; }; done; true

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(SAN_BUILD) $(TSAN_BUILD)
