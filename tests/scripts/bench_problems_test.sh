#!/usr/bin/env bash
# scripts/bench-problems judges a maximization in its own sense: a certified
# upper bound at or above the known maximum holds it (whatever its sign), one
# below it is a fault. The program runs without the problem's NAME.inc. The
# boxes column counts what each program reports: quistor's boxes, zephos's passes.
# Usage: bench_problems_test.sh SOURCE_DIR QUISTOR_BINARY ZEPHOS_BINARY
set -euo pipefail
source_dir=$1
export QUISTOR=$2 ZEPHOS=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# maximum 5 at (1, 2); the same shifted to maximum -1.
problem() {
  cat <<GMS
Variables  x1,x2,objvar;
Equations  e1;
e1..  - ($1 - sqr(x1 - 1) - sqr(x2 - 2)) + objvar =E= 0;
x1.lo = -4; x1.up = 4;
x2.lo = -4; x2.up = 4;
Model m / all /;
Solve m using NLP maximizing objvar;
GMS
}
problem 5 > "$work/positive.gms"
problem -1 > "$work/negative.gms"
problem 5 > "$work/overstated.gms"
# A point file the program could not read: a run that saw it would fail.
printf 'objvar.L = -1;\nthis is no point file\n' > "$work/negative.inc"
printf 'positive 5 opt\nnegative -1 opt\noverstated 6 best\n' > "$work/best-known.txt"

status=0
table=$("$source_dir/scripts/bench-problems" quistor "$work" 20 --serial) || status=$?
echo "$table"
fail() { echo "FAIL: $1" >&2; exit 1; }
row() { grep "^| $1 " <<<"$table" || fail "no row for $1"; }
[[ $(row positive) == *"| yes "* ]] || fail "positive maximum not judged sound"
[[ $(row negative) == *"[-1"*", -1]"*"| yes "* ]] || fail "maximum -1 not judged sound"
[[ $(row overstated) == *"| NO "* ]] || fail "a known value above the certified maximum not flagged"
[[ $status == 1 ]] || fail "exit status $status, not 1, with a fault in the table"

# The boxes column (the tenth) holds a count on every row, for both programs.
boxes_counted() {
  awk -F'|' -v program="$1" 'NR > 2 && $11 !~ /^ *[0-9]+ *$/ { print program ": no boxes in: " $0; bad = 1 }
                             END { exit bad }'
}
boxes_counted quistor <<<"$table" || fail "quistor rows without a box count"
zephos_table=$("$source_dir/scripts/bench-problems" zephos "$work" 20 --serial) || true
echo "$zephos_table"
boxes_counted zephos <<<"$zephos_table" || fail "zephos rows without a box count"
echo "bench-problems judges maximizations correctly"
