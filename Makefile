# Front door for building and testing qelt; CMake does the work.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CXX ?= g++

.PHONY: all build test sanitize demo bench clang clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQELT_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Builds with clang as well, to keep both compilers free of warnings.
clang:
	cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-clang -j $(JOBS)

demo: build
	rm -rf build/demo
	cp -r examples/board build/demo
	cd build/demo && ../qelt QELT.CFG
	@echo
	@echo "Listings: build/demo/ALLFILES.TXT (ASCII) and build/demo/ALLFILES.ANS (ANSI)."

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELT_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

clean:
	rm -rf build build-sanitize build-clang build-bench
