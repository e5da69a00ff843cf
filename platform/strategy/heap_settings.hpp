#pragma once
// The C library's heap settings of both programs, set in the process.

// The search frees and allocates again, many times a box, more than the
// library's default trim threshold at the top of the heap: that memory is
// kept instead of given back and faulted in again, and blocks up to 32 MB
// come from the heap instead of their own mappings. Neither can raise the
// resident set above the peak of the memory in use. The heap grows by 1 GB
// beyond each request (address space only: no page is faulted in before it
// is used), and grows so once at the start, so that advise_heap_growth
// finds the new part before its pages are used: a part grown without the
// advice stays on small pages, and each of them costs a fault when it is
// first written and again after each copy of the process (a local solve of
// a large model). On the chain of 10^5 variables, whose set-up takes a
// gigabyte, ten zephos passes made 0.82 M page faults on a 256 MB growth
// and 0.32 M on this one, and ended 5-12 s sooner of 65-72 s.
// Called first thing in main: the settings hold for the blocks allocated
// after them. Where the environment sets the library's tunables, the
// user's choice stands and nothing is changed.
void set_heap_thresholds();

// Puts the heap on huge pages as far as it has grown since the last call
// (one system call when it has grown, none otherwise). Called once a box or
// pass by the search loops: on the generated model of 10^4 variables a
// zephos pass takes about a sixth less time on huge pages (TLB misses over
// a heap of a few hundred MB), for a few per cent more resident memory.
// Reading a model gains nothing measurable, so only the search calls it.
void advise_heap_growth();
