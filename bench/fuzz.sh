#!/bin/sh
# Fuzzes one target for as long as asked:  bench/fuzz.sh json|model_reply|intake [SECONDS] [BUILD_DIR]
# A build made with clang and libFuzzer (cmake -DCMAKE_CXX_COMPILER=clang++) runs the
# coverage-guided fuzzer, its finds kept in BUILD_DIR/fuzz-corpus/TARGET; any other build
# runs the mutating replay over the same seeds.
set -eu
target=${1:?"which target: json, model_reply or intake"}
seconds=${2:-600}
build=${3:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case $target in
  json | model_reply) seeds="$root/tests/fuzz/corpus/$target" ;;
  intake) seeds=$(ls "$root"/tests/fixtures/*.pdf) ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac
if [ -x "$build/tests/fuzz_$target" ]; then
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  list=$(for s in $seeds; do if [ -d "$s" ]; then ls -d "$s"/*; else echo "$s"; fi; done | paste -sd, -)
  exec "$build/tests/fuzz_$target" -max_total_time="$seconds" -seed_inputs="$list" "$corpus"
fi
# shellcheck disable=SC2086  # the seeds are separate words
exec "$build/tests/fuzz_replay_$target" --seconds "$seconds" --seed "$(date +%s)" $seeds
