#!/usr/bin/env bash
# Peak memory of both programs' process trees over a 20 s search (by
# default) on the generated chain model of 100 variables (bench/chain_model),
# sampled by bench/tree_memory.py; the search's stored boxes dominate it.
#
# Usage: bench/search_memory.sh [BUILD_DIR] [LIMIT] [N]
# One line a program:
#   program n limit wall_s exit peak_tree_pss_MB peak_tree_rss_MB peak_program_rss_MB
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
limit=${2:-20}
n=${3:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/chain_model" "$n" > "$work/chain$n.gms" || exit 1
cd "$work" || exit 1
printf '%-8s %6s %5s %6s %4s %8s %8s %8s\n' program n limit wall_s exit pss_MB rss_MB own_MB
for prog in quistor zephos; do
  figures=$(python3 "$root/bench/tree_memory.py" "$build/$prog/$prog" -t "$limit" "chain$n.gms" 2>&1 >/dev/null | tail -1)
  printf '%-8s %6s %5s %s\n' "$prog" "$n" "$limit" "$figures"
done
