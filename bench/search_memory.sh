#!/usr/bin/env bash
# Peak memory of both programs' process trees over a 20 s search (by
# default) on the two generated families of 100 variables (the chain and the
# generated model of bench/generated_models.hpp, written by
# bench/model_writer), sampled by bench/tree_memory.py; the search's stored
# boxes dominate it.
#
# Usage: bench/search_memory.sh [BUILD_DIR] [LIMIT] [N] [FAMILIES]
#   FAMILIES  default "chain generated"
# One line a run:
#   program family n limit wall_s exit peak_tree_pss_MB peak_tree_rss_MB peak_program_rss_MB open_boxes bytes_per_box
# The peak grows with the boxes a search has stored, and so with its speed:
# bytes_per_box (the program's peak over the boxes it left open) is the
# figure to compare between builds.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
limit=${2:-20}
n=${3:-100}
families=${4:-"chain generated"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf '%-8s %-9s %6s %5s %6s %4s %8s %8s %8s %8s %8s\n' program family n limit wall_s exit pss_MB rss_MB own_MB open \
  B_per_box
for family in $families; do
  "$build/bench/model_writer" "$family" "$n" > "$family$n.gms" || exit 1
  for prog in quistor zephos; do
    out="$work/$prog.$family.out"
    figures=$(python3 "$root/bench/tree_memory.py" "$build/$prog/$prog" -t "$limit" "$family$n.gms" 2>&1 >"$out" | tail -1)
    open=$(grep -o 'Unexplored boxes: [0-9]*' "$out" | grep -o '[0-9]*$' | tail -1)
    own=$(echo "$figures" | awk '{print $5}')
    per_box=$(awk -v mb="$own" -v n="${open:-0}" 'BEGIN { if (n > 0) printf "%d", mb * 1048576 / n; else print "-" }')
    printf '%-8s %-9s %6s %5s %s %8s %8s\n' "$prog" "$family" "$n" "$limit" "$figures" "${open:--}" "$per_box"
  done
done
