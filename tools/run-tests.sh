#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build of the same tests, the
# ThreadSanitizer build of them, and a short run of each fuzz target (clang,
# libFuzzer) over fresh inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash tools/install-deps.sh

# No engine code outside src/platform/ reaches the operating system directly.
bash tools/check-platform-boundary.sh

cmake -S . -B build -G Ninja
cmake --build build
# Libraries call only downward (platform <- runtime <- data <- graphics <-
# assets <- world <- runner, net and extension beside graphics).
bash tools/check-layers.sh build
ctest --test-dir build -j"$jobs" --output-on-failure

# Left to the normal build: death tests end their child through exit() on
# purpose with the engine's objects still allocated, and the display and
# whole-executable tests load the system's OpenGL driver, whose own
# allocations the leak checker reports at exit.
cmake -S . -B build-asan -G Ninja -DBRENNIK_SANITIZE=address -DBRENNIK_BUILD_BENCH=OFF
cmake --build build-asan
ctest --test-dir build-asan -j"$jobs" --output-on-failure -E 'DeathTest|Display|Gpu|EntryTest'

# The collector thread, the job manager and the sockets share data across
# threads: the same tests once more under ThreadSanitizer (the display and
# whole-executable tests load the system's graphics driver, which it cannot
# see into).
cmake -S . -B build-tsan -G Ninja -DBRENNIK_SANITIZE=thread -DBRENNIK_BUILD_BENCH=OFF
cmake --build build-tsan
ctest --test-dir build-tsan -j"$jobs" --output-on-failure -E 'DeathTest|Display|Gpu|EntryTest'

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRENNIK_FUZZ=ON -DBRENNIK_BUILD_BENCH=OFF
fuzzers=$(cd tests/fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
# shellcheck disable=SC2086
cmake --build build-fuzz --target $fuzzers
for fuzzer in $fuzzers; do
  # Each run starts from a copy of the target's committed seed corpus (small
  # files that reach its deeper loaders, and the inputs of faults found
  # before); what it finds goes to the temporary copy, never into the tree.
  corpus=$(mktemp -d)
  dict=()
  name=${fuzzer%_fuzz}
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  [ -d "tests/fuzz/${name}_corpus" ] && cp "tests/fuzz/${name}_corpus"/* "$corpus"/
  # Memory errors, leaks, undefined behaviour and crashes fail the run. The
  # seed is fixed so that every run of CI tries the same inputs and gives the
  # same answer; a longer hunt with fresh seeds is run by hand.
  # The data file's seeds are whole small games of about 5 KB, which a
  # 4 KB limit would cut below the container's size check; its inputs are
  # also the slowest (every loader runs), so it takes fewer of them.
  limits=(-runs=20000 -max_len=4096)
  if [ "$fuzzer" = datafile_fuzz ]; then limits=(-runs=2000 -max_len=8192); fi
  "./build-fuzz/tests/fuzz/$fuzzer" "${dict[@]}" -seed=1 "${limits[@]}" "$corpus" 2>&1 | tail -n 1
  rm -rf "$corpus"
done
echo "fuzz: $(echo $fuzzers | wc -w) targets ran clean"
