# The two commands of the README. Both install what is missing first.
PRESET ?= $(if $(CI),ci,default)
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test unit run fuzz bench gallery asan clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Tests run headless inside a D-Bus session of their own that activates nothing from the machine; nothing touches
# the real home.
CTEST_IN = cd $(1) && dbus-run-session --config-file=testsupport/session-bus.conf -- ctest --output-on-failure \
	--no-tests=error -j $(JOBS)
CTEST = $(call CTEST_IN,$(BUILD_DIR))

test: build
	$(CTEST)

# The quick loop while working: every test but the live ones (real programs on a display, end-to-end runs).
unit: build
	$(CTEST) -LE live

# Every interface piece in its states, light and dark: PNG files in $(BUILD_DIR)/gallery.
gallery: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target GantrixUIGallery BrantleGallery
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/GantrixUI/GantrixUIGallery $(BUILD_DIR)/gallery
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/Brantle/BrantleGallery $(BUILD_DIR)/gallery

# as the desktop starts it: `brantle` becomes the application `brantle-app` beside it when none runs; only those two
# programs are built
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target brantle brantle-app
	$(BUILD_DIR)/Brantle/brantle

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

fuzz: deps
	cmake --preset fuzz && cmake --build build-fuzz -j $(JOBS)

# Every test, and every program the live tests start, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) in build-asan: the first fault ends its program. Leaks count, but for those of the system's libraries
# named in testsupport/lsan-suppressions.txt.
ASAN_DIR := build-asan
asan: export ASAN_OPTIONS = detect_leaks=1:check_initialization_order=1:strict_init_order=1
asan: export LSAN_OPTIONS = suppressions=$(CURDIR)/testsupport/lsan-suppressions.txt:print_suppressions=0
asan: export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1
asan: deps
	cmake --preset asan
	cmake --build $(ASAN_DIR) -j $(JOBS)
	$(call CTEST_IN,$(ASAN_DIR))

clean:
	rm -rf $(BUILD_DIR) build-fuzz $(ASAN_DIR)
