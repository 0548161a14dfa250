# Front door for building and testing qelt; CMake does the work.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CXX ?= g++

.PHONY: all build test sanitize demo bench clang fuzz clean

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

# The libFuzzer targets, with clang under ASan and UBSan, each run for
# FUZZ_SECONDS; the corpus grows in build-fuzz/corpus/ from run to run.
FUZZ_SECONDS ?= 60
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELT_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target diz_fuzz diz_seeds
	mkdir -p build-fuzz/corpus/diz
	build-fuzz/fuzz/diz_seeds build-fuzz/corpus/diz
	build-fuzz/fuzz/diz_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=200000 -timeout=10 \
	  -print_final_stats=1 build-fuzz/corpus/diz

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
	rm -rf build build-sanitize build-clang build-bench build-fuzz
