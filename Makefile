# Short commands over the CMake presets.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_SECONDS ?= 60

# Every build of a commit gives the same bytes: what records a time (the Windows programs'
# headers, the zip, the package) records the commit's.
SOURCE_DATE_EPOCH ?= $(shell git -C $(CURDIR) log -1 --format=%ct 2>/dev/null)
export SOURCE_DATE_EPOCH

.PHONY: all run arm64 windows web web-viewer test unit test-sanitize test-fresh deps lint tidy bench fuzz package reproducible clean

all: build/CMakeCache.txt
	cmake --build --preset default -j $(JOBS)

build/CMakeCache.txt:
	cmake --preset default

# The viewer alone: the compiler toolchain is all it needs.
run: build/CMakeCache.txt
	cmake --build --preset default -j $(JOBS) --target docviewer-viewer
	./build/docviewer

# The viewer for 64-bit ARM Linux, cross-built, in build-arm64/ (the build's own docpack runs
# under qemu-aarch64).
arm64:
	cmake --preset arm64
	cmake --build --preset arm64 -j $(JOBS)

# The viewer for the Windows console, cross-built with mingw-w64, in build-windows/ (stamped
# by this machine's docpack, packed by its imgpack), with docpack.exe and
# docviewer-windows.zip, which carries every target's base viewer.
windows: all arm64 web-viewer
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# The viewer as one web page, built with emscripten, in build-web/ (stamped by this machine's
# docpack, packed by its imgpack), and docpack.html, which carries every target's base viewer.
web: windows
	cmake --build --preset web -j $(JOBS)

web-viewer: all
	cmake --preset web
	cmake --build --preset web -j $(JOBS) --target docviewer-viewer

# What the tests need, installed where it is missing (tools/install-deps), and the browser
# tests' node packages as their lockfile has them.
deps:
	tools/install-deps test
	cd tests/web && { npm ls --silent >/dev/null 2>&1 || npm ci --no-audit --no-fund; }

# A build made before GoogleTest was there is configured again, so that it has the tests. A
# test that skipped fails the run (tests/no-skips): everything it needs is installed and built.
test: deps arm64 windows web
	grep -q '^DOCVIEWER_TESTS_BUILT:INTERNAL=ON' build/CMakeCache.txt 2>/dev/null || cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS) --output-junit $(CURDIR)/build/test-results.xml
	tests/no-skips build/test-results.xml

# The tests that need no terminal, browser or wine (GoogleTest installed, as make test installs
# it): the fast loop while working.
unit:
	grep -q '^DOCVIEWER_TESTS_BUILT:INTERNAL=ON' build/CMakeCache.txt 2>/dev/null || cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS) -LE e2e

test-sanitize: deps arm64 windows web
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS) --output-junit $(CURDIR)/build-sanitize/test-results.xml
	tests/no-skips build-sanitize/test-results.xml

# make test as a new user runs it: a fresh clone in a fresh Debian root (tests/test-fresh).
test-fresh:
	tests/test-fresh

# The sources as .clang-format has them.
lint:
	clang-format-14 --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

# Every file through clang-tidy as it compiles, and the files only the Windows and web builds
# compile with those builds' own commands (tools/tidy-cross); a finding fails.
tidy: windows web
	cmake --preset tidy
	cmake --build --preset tidy -j $(JOBS)
	tools/tidy-cross

# docviewer against less and a raw echo on the same document and keys; see the tables in the
# README.
bench: all
	tools/install-deps bench
	./build/termbench ./build/docviewer data/walkthrough-long.txt

# Each fuzzer for FUZZ_SECONDS; what it finds new goes to build-fuzz/corpus, the seeds stay.
fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	for target in document blob keys viewer art; do \
	    mkdir -p build-fuzz/corpus/$$target && \
	    build-fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=5 \
	        build-fuzz/corpus/$$target tests/fuzz/seeds/$$target || exit 1; \
	done

# The Debian package, in build/, with the ARM, Windows and web bases beside this machine's viewer.
package: all arm64 windows web
	cd build && cpack -G DEB

# The package's files built again from the same sources in another folder: the same bytes.
reproducible: package
	tests/reproducible

clean:
	rm -rf build build-arm64 build-windows build-web build-sanitize build-release build-fuzz build-tidy
