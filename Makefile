# Short commands over the CMake presets.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test test-sanitize clean

all: build/CMakeCache.txt
	cmake --build --preset default -j $(JOBS)

build/CMakeCache.txt:
	cmake --preset default

run: all
	./build/docviewer

test: all
	ctest --preset default -j $(JOBS)

test-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

clean:
	rm -rf build build-sanitize build-release
