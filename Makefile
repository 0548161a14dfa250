# Front door for building, testing, installing and packaging qelt; CMake does
# the work.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# make's "Entering directory" lines, for the makes that CMake runs, say nothing.
MAKEFLAGS += --no-print-directory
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

# run_tests <build dir> [<environment>]: ctest, then why each skipped test
# was skipped (from ctest's JUnit file), keeping ctest's exit status.
run_tests = $(2) ctest --test-dir $(1) --output-on-failure -j $(JOBS) --output-junit junit.xml; \
  status=$$?; python3 tests/skip_reasons.py $(1)/junit.xml; exit $$status

test: build
	$(call tests_built,build)
	$(call run_tests,build)

sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQELT_SANITIZE=ON -DQELT_WERROR=$(QELT_WERROR)
	cmake --build build-sanitize -j $(JOBS)
	$(call tests_built,build-sanitize)
	$(call run_tests,build-sanitize,UBSAN_OPTIONS=print_stacktrace=1)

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

# Builds qelt alone and runs it on a copy of the example board; the build's
# own output is shown only when it fails.
demo:
	@echo "Building qelt in build/ ..."
	@mkdir -p build
	@{ cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQELT_WERROR=$(QELT_WERROR) && \
	   cmake --build build -j $(JOBS) --target qelt; } >build/demo-build.log 2>&1 || \
	  { cat build/demo-build.log; exit 1; }
	@rm -rf build/demo
	@cp -r examples/board build/demo
	@echo "Running build/qelt on a copy of the example board in build/demo/:"
	@cd build/demo && ../qelt QELT.CFG
	@echo
	@echo "Listings: build/demo/ALLFILES.TXT (ASCII), build/demo/ALLFILES.ANS (ANSI) and build/demo/ALLFILES.HTM (web)."

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELT_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

clean:
	rm -rf build build-sanitize build-clang build-bench build-fuzz
