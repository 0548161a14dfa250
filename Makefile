# Front door for building, testing, installing and packaging qelt; CMake does
# the work.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CXX ?= g++
PREFIX ?= /usr/local
DESTDIR ?=
# ON makes every warning of the project's own code an error (CI sets it).
QELT_WERROR ?= OFF

.PHONY: all build test sanitize demo bench clang fuzz install uninstall package clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQELT_WERROR=$(QELT_WERROR)
	cmake --build build -j $(JOBS)

# tests_built <build dir>: stops with the reason when that build has no tests.
tests_built = @if [ -f $(1)/tests-not-built.txt ]; then echo; sed 's/^/make test: /' $(1)/tests-not-built.txt >&2; exit 1; fi

test: build
	$(call tests_built,build)
	ctest --test-dir build --output-on-failure -j $(JOBS)

sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQELT_SANITIZE=ON -DQELT_WERROR=$(QELT_WERROR)
	cmake --build build-sanitize -j $(JOBS)
	$(call tests_built,build-sanitize)
	UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Builds with clang as well, to keep both compilers free of warnings.
clang:
	cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELT_WERROR=$(QELT_WERROR)
	cmake --build build-clang -j $(JOBS)

# make install PREFIX=/usr/local DESTDIR=: bin/qelt (stripped), the manual
# pages, and the guide, the sample configuration and the example board in
# share/doc/qelt. make uninstall with the same PREFIX and DESTDIR removes
# exactly that again, and the directories the install made.
install: build
	bash packaging/install.sh build "$(DESTDIR)" "$(PREFIX)"

uninstall:
	bash packaging/uninstall.sh build "$(DESTDIR)" "$(PREFIX)"

# The Debian package build/package/qelt_<version>_<arch>.deb, then its test:
# unpacked into a scratch root, the packaged qelt runs the example board.
package: build
	rm -f build/package/qelt_*.deb
	cmake --build build --target package
	bash tests/install/deb.sh build/package/qelt_*.deb .

# Builds the fuzz targets with clang's libFuzzer under ASan and UBSan and runs
# each for FUZZ_TIME seconds (FUZZ_SECONDS is the same); a finding fails. The
# corpora grow in build-fuzz/fuzz/work/ from run to run.
FUZZ_SECONDS ?= 60
FUZZ_TIME ?= $(FUZZ_SECONDS)
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELT_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	bash fuzz/run.sh build-fuzz $(FUZZ_TIME)

demo: build
	rm -rf build/demo
	cp -r examples/board build/demo
	cd build/demo && ../qelt QELT.CFG
	@echo
	@echo "Listings: build/demo/ALLFILES.TXT (ASCII), build/demo/ALLFILES.ANS (ANSI) and build/demo/ALLFILES.HTM (web)."

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELT_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

clean:
	rm -rf build build-sanitize build-clang build-bench build-fuzz
