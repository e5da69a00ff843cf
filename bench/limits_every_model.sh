#!/usr/bin/env bash
# Whether both programs hold their limits on every shared model: a time
# limit, SIGINT and SIGTERM, and a memory budget, each with and without the
# local optimization (quistor: +locopt or not; zephos: as by default or
# -lopt).
#
# Usage: bench/limits_every_model.sh [BUILD_DIR] [LIMIT] [SIGNAL_AFTER] [BUDGET_MB]
#   BUILD_DIR     tree holding quistor/quistor and zephos/zephos (default: build)
#   LIMIT         the -t of the time-limit runs in seconds (default: 1)
#   SIGNAL_AFTER  seconds after the start at which the signal is sent to a
#                 run under -t 600 (default: 3)
#   BUDGET_MB     the -m of the memory runs, under -t 10 (default: 100)
# Models: ZEPH_SHARED_DIR/problems/globallib*/ (default: ../shared beside the
# source tree). Runs two at a time; a run is killed 60 s after its
# deadline. One line a run:
#   program model local check seconds peak_MB status within
# where seconds is the wall time of a time-limit or memory run and the time
# from the signal to the end of a signal run; "within" says whether a
# time-limit run ended by LIMIT + max(1 s, 5% of LIMIT), a signal run within
# 1 s of its signal (status "early" when it had ended before), and a memory
# run with a peak below 1.25 times the budget (the budget is read every tenth
# of a second) by its time limit + 1 s.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
limit=${2:-1}
signal_after=${3:-3}
budget=${4:-100}
shared=${ZEPH_SHARED_DIR:-$root/../shared}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one_run() {  # program model local(yes/no) check
  local prog=$1 file=$2 local_opt=$3 check=$4 dir
  dir=$(mktemp -d "$work/run.XXXX")
  cp "$file" "$dir/" && cd "$dir" || return
  local args=(-t 600) deadline=600
  case $check in
    time) args=(-t "$limit"); deadline=$limit ;;
    memory) args=(-t 10 -m "$budget"); deadline=10 ;;
  esac
  if [ "$prog" = quistor ] && [ "$local_opt" = yes ]; then args=(+locopt "${args[@]}"); fi
  if [ "$prog" = zephos ] && [ "$local_opt" = no ]; then args=(-lopt "${args[@]}"); fi
  local cap=$(awk -v d="$deadline" -v a="$signal_after" 'BEGIN { print (d < a ? a : d) + 60 }')
  local start sent=0 end target=
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$dir/time" timeout -s KILL "$cap" "$build/$prog/$prog" "${args[@]}" \
    "$(basename "$file")" > "$dir/out" 2>&1 &
  local pid=$!
  if [ "$check" = SIGINT ] || [ "$check" = SIGTERM ]; then
    sleep "$signal_after"
    # The signal goes to the program, the child of time and timeout.
    local middle=$(pgrep -P $pid || true)
    [ -n "$middle" ] && target=$(pgrep -P "$middle" || true)
    sent=$(date +%s.%N)
    [ -n "$target" ] && kill -s "${check#SIG}" "$target" 2>/dev/null
  fi
  wait $pid
  local rc=$?
  end=$(date +%s.%N)
  local mem=$(tail -1 "$dir/time") seconds within status="exit$rc"
  [ "$rc" -eq 137 ] && status=killed
  [ "$sent" != 0 ] && [ -z "$target" ] && status=early
  case $check in
    time)
      seconds=$(awk -v e="$end" -v s="$start" 'BEGIN { print e - s }')
      within=$(awk -v w="$seconds" -v t="$limit" 'BEGIN { s = 0.05 * t; if (s < 1) s = 1; print (w <= t + s) ? "yes" : "NO" }') ;;
    memory)
      seconds=$(awk -v e="$end" -v s="$start" 'BEGIN { print e - s }')
      within=$(awk -v m="$mem" -v b="$budget" -v w="$seconds" 'BEGIN { print (m / 1024 <= 1.25 * b && w <= 11) ? "yes" : "NO" }') ;;
    *)
      seconds=$(awk -v e="$end" -v s="$sent" 'BEGIN { print (s == 0) ? -1 : e - s }')
      within=$(awk -v w="$seconds" 'BEGIN { print (w <= 1) ? "yes" : "NO" }') ;;
  esac
  printf '%-8s %-14s %-5s %-7s %8.2f %8.1f %-7s %s\n' "$prog" "$(basename "$file" .gms)" "$local_opt" "$check" \
    "$seconds" "$(awk -v m="$mem" 'BEGIN { print m / 1024 }')" "$status" "$within"
  cd "$work" && rm -rf "$dir"
}

printf '%-8s %-14s %-5s %-7s %8s %8s %-7s %s\n' program model local check seconds peak_MB status within
export -f one_run
export build limit signal_after budget work
runs() {
  local file local_opt check
  for file in "$shared"/problems/globallib*/*.gms; do
    for local_opt in no yes; do
      for check in time SIGINT SIGTERM memory; do printf '%s\n' "quistor $file $local_opt $check" "zephos $file $local_opt $check"; done
    done
  done
}
runs | xargs -P 2 -L 1 bash -c 'one_run "$@"' one_run
