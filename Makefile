# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= Debug
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=

.PHONY: run test deps configure build asan-test fuzz install clean

deps:
	@bash scripts/install-deps.sh

# cmake runs only for a new build folder or other settings; see the script.
configure: deps
	@bash scripts/configure-build.sh $(BUILD_DIR) -S . -B $(BUILD_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTONEWICK_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR)

# Builds what it runs: the program and tonewickctl, not the tests.
run: configure
	@cmake --build $(BUILD_DIR) --target tonewick tonewickctl
	@$(BUILD_DIR)/bin/tonewick $(ARGS)

test: build
	@bash scripts/run-tests.sh $(BUILD_DIR)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test:
	@$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Asan

# libFuzzer targets (clang): fuzz/*.cpp, seeds in fuzz/corpus/.
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DTONEWICK_FUZZ=ON -DTONEWICK_TESTS=OFF >/dev/null
	@cmake --build build-fuzz

install: build
	@bash scripts/install-desktop.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
