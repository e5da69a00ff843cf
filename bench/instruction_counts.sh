#!/usr/bin/env bash
# Instructions (valgrind's callgrind) of a zephos pass and a quistor pass over
# fixed work, and of one double evaluation of the generated model of 100
# variables: on a shared machine the times of the other benchmarks move by a
# third from one run to the next, while these counts move by well under 1%.
#
# Usage: bench/instruction_counts.sh [BUILD_DIR] [BASE_BUILD_DIR]
# With BASE_BUILD_DIR, every line is measured for both builds.
# Work: zephos -passes 2000 on the generated model of 100 (bench/model_writer)
# and on ex2_1_9, -passes 200 on ex8_1_7 (its search ends at 195); complete
# quistor runs of ex2_1_9 and ex14_1_8 (the shared models are skipped with a
# message when ../shared is absent). Each program's load and pre-phase, a run
# with -mainloop, is taken off. One line a run:
#   build program model passes instructions_M per_pass_k per_pass_evals
# per_pass_evals divides by one double evaluation of the generated model of
# 100 (floor_bench's double_value/100) and is given for that model only.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
base=${2:+$(cd "$2" && pwd)}
shared=${ZEPH_SHARED_DIR:-$root/../shared}
if ! command -v valgrind > /dev/null || ! command -v callgrind_annotate > /dev/null; then
  echo "valgrind (callgrind) is not installed: no instruction counts" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
"$build/bench/model_writer" generated 100 > generated100.gms || exit 1
models="generated100.gms"
if [ -d "$shared/problems/globallib" ]; then
  cp "$shared/problems/globallib/ex2_1_9.gms" "$shared/problems/globallib/ex8_1_7.gms" \
    "$shared/problems/globallib/ex14_1_8.gms" .
  models="$models ex2_1_9.gms ex8_1_7.gms ex14_1_8.gms"
else
  echo "$shared/problems is absent: the generated model only" >&2
fi

# Instructions of one run: callgrind's "Collected" count. The program's own
# output, both streams, is left in run.out.
collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/valgrind.log" "$@" > "$work/run.out" 2>&1
  awk '/Collected :/ { print $4 }' "$work/valgrind.log"
}

# Instructions of one call of the double evaluation in floor_bench.
evaluation() {
  local cg="$work/floor.cg"
  [ -x "$1/bench/floor_bench" ] || return 0
  valgrind --tool=callgrind --callgrind-out-file="$cg" "$1/bench/floor_bench" \
    --benchmark_filter='^double_value/100$' --benchmark_min_time=0.01 > /dev/null 2>&1
  callgrind_annotate --inclusive=yes --tree=caller "$cg" 2>/dev/null |
    awk '/^ *$/ { calls = 0; next }
         / < / { n = $0; sub(/.*\(/, "", n); sub(/x\).*/, "", n); gsub(",", "", n); calls += n; next }
         /\* .*double_evaluator::evaluate\(/ && calls > 0 && !done {
           ir = $1; gsub(",", "", ir); printf "%.0f\n", ir / calls; done = 1 }'
}

printf '%-6s %-8s %-16s %7s %14s %11s %14s\n' build program model passes instructions_M per_pass_k per_pass_evals
for tree in "$build" ${base:+"$base"}; do
  label=$([ "$tree" = "$build" ] && echo new || echo base)
  eval_ir=$(evaluation "$tree")
  for model in $models; do
    name=${model%.gms}
    for prog in zephos quistor; do
      case "$prog.$name" in
        zephos.generated100 | zephos.ex2_1_9) args=(-passes 2000) ;;
        zephos.ex8_1_7) args=(-passes 200) ;;
        quistor.ex2_1_9 | quistor.ex14_1_8) args=() ;;
        *) continue ;;
      esac
      pre=$(collected "$tree/$prog/$prog" -mainloop "$model")
      total=$(collected "$tree/$prog/$prog" "${args[@]}" "$model")
      if [ "$prog" = zephos ]; then
        passes=$(grep -o 'passes: [0-9]*' "$work/run.out" | grep -o '[0-9]*$' | tail -1)
      else
        passes=$(grep -o 'it=[0-9]*' "$work/run.out" | grep -o '[0-9]*$' | tail -1)
      fi
      awk -v b="$label" -v p="$prog" -v m="$name" -v n="${passes:-0}" -v t="${total:-0}" -v s="${pre:-0}" \
        -v e="${eval_ir:-0}" 'BEGIN {
          per = n > 0 ? (t - s) / n : 0
          evals = (m == "generated100" && e > 0) ? sprintf("%.1f", per / e) : "-"
          printf "%-6s %-8s %-16s %7d %14.1f %11.1f %14s\n", b, p, m, n, t / 1e6, per / 1e3, evals }'
    done
  done
  echo "$label: one double evaluation of the generated model of 100: ${eval_ir:-? (no bench/floor_bench)} instructions"
done
