#!/usr/bin/env bash
# Wall time and peak memory of both solver programs under a time limit, over a
# generated chain family (n = 10^2 ... 10^5 variables, written by the
# model_writer program), the large shared models (arki0006, arki0011,
# ex8_2_3a: set-up and local optimization on thousands of variables) and a
# chain of squared scalars (n = 20, 40, 1000 steps: a0 = 0.1, a1 = a0*a0 +
# 0.1, ...; the reader must keep each scalar one value).
#
# Usage: bench/limits.sh [BUILD_DIR] [LIMITS] [SIZES] [STEPS]
#   BUILD_DIR  tree holding quistor/quistor, zephos/zephos, bench/model_writer
#              (default: build)
#   LIMITS     time limits in seconds (default: "1 10 20")
#   SIZES      chain sizes (default: "100 1000 10000 100000")
#   STEPS      scalar chain lengths (default: "20 40 1000")
# Runs two programs at a time. Each run is cut at 2x its limit + 30 s and at
# ZEPH_BENCH_MEMORY_KB of address space (default 8 GB) so that a runaway run
# cannot take the machine; such a run shows "killed". One line a run:
#   program model n limit wall_s cpu_s peak_MB status within
# where "within" says whether wall <= limit + max(1 s, 5% of the limit); cpu_s
# (user + system) shows how much of the wall time the run had the processor.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
limits=${2:-"1 10 20"}
sizes=${3:-"100 1000 10000 100000"}
steps=${4:-"20 40 1000"}
memory_kb=${ZEPH_BENCH_MEMORY_KB:-8388608}
shared=${ZEPH_SHARED_DIR:-$root/../shared}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

models=()
for n in $sizes; do
  "$build/bench/model_writer" chain "$n" > "$work/chain$n.gms" || exit 1
  models+=("$work/chain$n.gms:$n")
done
for n in $steps; do
  {
    echo "Scalar a0 / 0.1 /;"
    for ((k = 1; k <= n; ++k)); do echo "Scalar a$k; a$k = a$((k - 1))*a$((k - 1)) + 0.1;"; done
    echo "Variables x, objvar; Equations e;"
    echo "e.. objvar =E= sqr(x - a$n);"
    echo "x.lo = -1; x.up = 1;"
    echo "Model m / all /;"
    echo "Solve m using NLP minimizing objvar;"
  } > "$work/squares$n.gms"
  models+=("$work/squares$n.gms:$n")
done
for name in arki0006 arki0011 ex8_2_3a; do
  file="$shared/problems/globallib-more/$name.gms"
  [ -f "$file" ] && models+=("$file:-")
done

one_run() {  # program model size limit
  local prog=$1 file=$2 n=$3 t=$4 dir
  dir=$(mktemp -d "$work/run.XXXX")
  cp "$file" "$dir/" && cd "$dir" || return
  local cap=$(awk -v t="$t" 'BEGIN { print 2 * t + 30 }')
  /usr/bin/time -f "%e %U %S %M" -o "$dir/time" prlimit --as=$((memory_kb * 1024)) \
    timeout --foreground -s KILL "$cap" "$build/$prog/$prog" -t "$t" "$(basename "$file")" > "$dir/out" 2>&1
  local rc=$? wall user sys mem status within
  read -r wall user sys mem < <(tail -1 "$dir/time")
  status="exit$rc"; [ "$rc" -eq 137 ] && status=killed
  within=$(awk -v w="$wall" -v t="$t" 'BEGIN { s = 0.05 * t; if (s < 1) s = 1; print (w <= t + s) ? "yes" : "NO" }')
  printf '%-8s %-14s %7s %4s %8.2f %8.2f %8.1f %-7s %s\n' "$prog" "$(basename "$file" .gms)" "$n" "$t" \
    "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$(awk -v m="$mem" 'BEGIN { print m / 1024 }')" \
    "$status" "$within"
  cd "$work" && rm -rf "$dir"
}

printf '%-8s %-14s %7s %4s %8s %8s %8s %-7s %s\n' program model n limit wall_s cpu_s peak_MB status within
jobs=0
for t in $limits; do
  for entry in "${models[@]}"; do
    for prog in quistor zephos; do
      one_run "$prog" "${entry%%:*}" "${entry##*:}" "$t" &
      jobs=$((jobs + 1))
      if [ "$jobs" -ge 2 ]; then wait -n; jobs=$((jobs - 1)); fi
    done
  done
done
wait
