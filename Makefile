# The two everyday commands:
#   make run   installs what is missing, builds, and opens Orvalia on a shipped example
#   make test  installs what is missing, builds under ASan/UBSan and runs every test, then
#              the core's and the tool's tests built as the package is (optimised), and
#              checks that the two builds compute the same bits
# and `make bench` for the benchmarks (Release; the coverage of the confidence limits
# and the ranking's hits by simulation among them; `make bench-build` only builds them),
# `make fuzz` to fuzz the core for FUZZ_SECONDS per target, `make format-check` to check
# the formatting, `make package` for the Debian package (Release,
# build/package/orvalia_VERSION_ARCH.deb; `make test` builds it first, since its tests
# inspect it).
# WERROR=ON (set by CI) makes warnings of the project's own code errors.

JOBS ?= $(shell nproc)
EXAMPLE ?= examples/caudales-rio.txt
FUZZ_SECONDS ?= 300
WERROR ?= OFF

.PHONY: deps run test bench bench-build fuzz package clean format format-check

deps:
	@bash scripts/install-deps.sh

run: deps
	cmake --preset run
	cmake --build --preset run -j $(JOBS)
	./build/run/ui/orvalia $(EXAMPLE)

test: deps package
	cmake --preset test -DORVALIA_WERROR=$(WERROR)
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)
	cmake --preset test-release -DORVALIA_WERROR=$(WERROR)
	cmake --build --preset test-release -j $(JOBS)
	ctest --preset test-release -j $(JOBS)

bench: bench-build
	./build/bench/bench/orvalia-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	./build/bench/bench/orvalia-bench-details
	./build/bench/bench/orvalia-bench-coverage
	bash scripts/bench-table.sh build/bench

# The benchmarks built without running them (CI: so that they follow the code they time).
bench-build: deps
	cmake --preset bench -DORVALIA_WERROR=$(WERROR)
	cmake --build --preset bench -j $(JOBS)

fuzz: deps
	cmake --preset fuzz -DORVALIA_WERROR=$(WERROR)
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

package: deps
	cmake --preset package -DORVALIA_WERROR=$(WERROR)
	cmake --build --preset package -j $(JOBS) --target package

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
