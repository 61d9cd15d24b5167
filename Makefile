# Glintmark: make run | make test | make bench | make fuzz | make format
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
MUTATED_DOCUMENTS ?= 400
MAKEFLAGS += --no-print-directory

.PHONY: check-package deps configure build run test test-sanitize test-windows windows test-windows-app test-windows-automation windows-installer test-windows-installer web test-web release-check bench fuzz format check-format install package clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@scripts/run-glintmark $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j2

test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGLINTMARK_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SAN_BUILD) -j$(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j2

# The Windows layer (Publisher automation, clipboard, GDI+) cross-built with
# mingw-w64 and tested under Wine.
test-windows:
	@scripts/test-windows

# The whole program for Windows, cross-built (Qt for Windows is built from
# Debian's sources once and cached outside the repository), as a folder and
# a zip; then run under Wine over the corpus beside the Linux build.
windows: build
	@scripts/build-windows $(BUILD)

# The browser page's engine so far (the document readers), built with Qt for
# WebAssembly and checked under Node against the Linux build over the corpus.
web: build
	@scripts/build-web $(BUILD)

test-web: web
	@scripts/test-web $(BUILD)

test-windows-app: windows
	@scripts/test-windows-app $(BUILD)

test-windows-automation: windows
	@scripts/test-windows-automation $(BUILD)

# Glintmark-<version>-x64.msi (Debian's wixl): a per-user install with a
# Start-menu shortcut, an Apps & features entry and Explorer's verb; tested
# by installing, running, upgrading and removing it under Wine.
windows-installer: windows
	@scripts/build-windows-installer

test-windows-installer: windows
	@scripts/test-windows-installer

# A Release build with warnings as errors: the optimiser finds warnings the others do not.
release-check: deps
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DGLINTMARK_WERROR=ON >/dev/null
	@cmake --build build-release -j$(JOBS)

bench: build
	@bench/run-all $(BUILD)

fuzz: build
	@bench/fuzz-reader $(BUILD) $(FUZZ_SECONDS)
	@bench/mutation-run $(BUILD) $(MUTATED_DOCUMENTS)
	@bench/hostile-cases $(BUILD)

format:
	@find src tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

check-format: deps
	@scripts/check-format

package: build
	cd $(BUILD) && cpack -G DEB

check-package:
	@scripts/check-package $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-windows-test build-windows
