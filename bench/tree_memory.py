#!/usr/bin/env python3
"""Peak memory of a command's whole process tree (the program and the copies
it forks), sampled from /proc; /usr/bin/time reports the largest process only.

Usage: bench/tree_memory.py [-i SECONDS] COMMAND [ARGS...]
Prints on the error stream, after the command's own output:
  wall_s exit peak_tree_pss_MB peak_tree_rss_MB peak_program_rss_MB
The tree's PSS is the memory it holds (pages its processes share are counted
once); the sum of resident sets counts them once per process. Sampling every
0.02 s by default: a peak shorter than that can be missed.
"""
import os
import subprocess
import sys
import time


def children_of():
    tree = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        tree.setdefault(parent, []).append(int(entry))
    return tree


def tree_of(root):
    tree, found, todo = children_of(), [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(tree.get(pid, []))
    return found


def memory_kb(pid):
    """(Pss, Rss) of the process in kB, (0, 0) once it is gone."""
    figures = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            next(f)
            for line in f:
                key, value = line.split()[:2]
                figures[key] = int(value)
    except (OSError, StopIteration, ValueError):
        pass
    return figures.get("Pss:", 0), figures.get("Rss:", 0)


def main():
    args = sys.argv[1:]
    interval = 0.02
    if args[:1] == ["-i"]:
        interval, args = float(args[1]), args[2:]
    start = time.monotonic()
    process = subprocess.Popen(args)
    peak_pss = peak_rss = peak_own = 0
    while process.poll() is None:
        pss = rss = 0
        for pid in tree_of(process.pid):
            p, r = memory_kb(pid)
            pss, rss = pss + p, rss + r
            if pid == process.pid:
                peak_own = max(peak_own, r)
        peak_pss, peak_rss = max(peak_pss, pss), max(peak_rss, rss)
        time.sleep(interval)
    wall = time.monotonic() - start
    print(f"{wall:.2f} {process.returncode} {peak_pss / 1024:.0f} {peak_rss / 1024:.0f} {peak_own / 1024:.0f}",
          file=sys.stderr)


if __name__ == "__main__":
    main()
