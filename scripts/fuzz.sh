#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and fuzzes each for a bounded time.
#   scripts/fuzz.sh --ci                 every target for 30 s (CI); non-zero on any finding
#   scripts/fuzz.sh SECONDS [TARGET...]  longer runs, e.g. scripts/fuzz.sh 600 png import
# Targets: archive decode png import narc rom. The growing corpus stays in build-fuzz/corpus/<target>/;
# findings land in build-fuzz/artifacts/<target>/. After fixing one, copy it into
# tests/fuzz-corpus/<target>/ under a name that says what it caught, so the replay test keeps it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

all_targets=(archive decode png import narc rom)
seconds=30
targets=()
if [ "${1:-}" = "--ci" ]; then
  shift
elif [ -n "${1:-}" ]; then
  seconds=$1
  shift
fi
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh --ci | SECONDS [TARGET...]" >&2; exit 2 ;;
esac

bash scripts/setup.sh --tests
werror=${QUIBOR_WERROR:-OFF}
if [ "${CI:-}" = "true" ]; then werror=ON; fi
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DQUIBOR_BUILD_FUZZ=ON \
  -DQUIBOR_BUILD_GUI=OFF -DQUIBOR_BUILD_BENCH=OFF -DQUIBOR_WERROR="$werror" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --target "${targets[@]/#/fuzz_}"

status=0
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  artifacts="$dir/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$t for ${seconds} s"
  # The committed corpus is read only; new inputs go to the first folder.
  if ! "$dir/bin/fuzz_$t" "$corpus" "tests/fuzz-corpus/$t" -max_total_time="$seconds" \
      -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/"; then
    echo "fuzz_$t found a failure; see $artifacts/" >&2
    status=1
  fi
done
exit $status
