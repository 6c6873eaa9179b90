# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build build-test bench deps clean install

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENLOW_TESTS=OFF
	cmake --build build -j $(JOBS)

# Starts the program on a demo installation under build/demo.
run:
	@scripts/install-deps.sh run
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENLOW_TESTS=OFF
	cmake --build build -j $(JOBS)
	scripts/run-demo.sh build

# Installs both programs into one folder, the program folder they run on, and writes the
# installation record the updater finds it by.
PREFIX ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/fenlow
install: build
	cmake --install build --prefix "$(PREFIX)"

# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFENLOW_SANITIZE=ON -DFENLOW_TESTS=ON
	cmake --build build-test -j $(JOBS)
	scripts/run-tests.sh build-test

# FENLOW_E2E=1 (or "1 10") adds the end-to-end import benchmark, which needs a virtual display.
bench:
	@scripts/install-deps.sh $(if $(FENLOW_E2E),run)
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENLOW_TESTS=OFF -DFENLOW_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	scripts/run-bench.sh build-bench

clean:
	rm -rf build build-test build-bench
