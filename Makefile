# The two commands of the README. Both install what is missing first.
PRESET ?= $(if $(CI),ci,default)
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test unit run fuzz bench gallery clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Tests run headless inside a D-Bus session of their own that activates nothing from the machine; nothing touches
# the real home.
CTEST = cd $(BUILD_DIR) && dbus-run-session --config-file=testsupport/session-bus.conf -- ctest --output-on-failure \
	--no-tests=error -j $(JOBS)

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

clean:
	rm -rf $(BUILD_DIR) build-fuzz
