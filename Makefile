# Front door for the build. `make run` and `make test` install missing packages first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?= -G Ninja -DTG_WERROR=ON

.PHONY: all deps build build-game build-asan run test test-fast bench clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DTG_SANITIZE=ON -DTG_BENCH=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The game and the local backend only: what `make run` needs, without the tests and benchmarks.
build-game: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target tumbleguard tumbleguard-backend

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target tg_tests tumbleguard

# Plays: a window when a display is there, else the headless autoplay demo in the terminal.
# ADS=tags (the default), sdk or mixed: which ad path the local backend's configuration chooses.
ADS ?= tags
run: build-game
	@bash scripts/run-game $(BUILD)/tumbleguard $(BUILD)/tools/dev_backend/tumbleguard-backend $(ADS)

# Every test, in the normal build and again under AddressSanitizer + UBSan.
test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash scripts/run-bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
