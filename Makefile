# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= Debug
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=

.PHONY: run test deps configure build asan-test fuzz install clean

deps:
	@bash scripts/install-deps.sh

# CMake 3.25's Ninja AUTOMOC can miss a Q_OBJECT header added to an existing build folder
# (its step is not re-run when only the file list changed); dropping the autogen stamps makes
# every build re-scan, which costs a moment and rewrites nothing that is unchanged.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DTONEWICK_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	@find $(BUILD_DIR) -path '*_autogen/timestamp' -delete

build: configure
	@cmake --build $(BUILD_DIR)

run: build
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
