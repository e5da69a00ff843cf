#pragma once
// The C library's heap settings of both programs.

// The search frees and allocates again, many times a box, more than the
// library's default trim threshold at the top of the heap: that memory is
// kept (up to 256 MB) instead of given back and faulted in again, and
// blocks up to 32 MB come from the heap instead of their own mappings.
// Neither can raise the resident set above the peak of the memory in use.
// Set in the process, first thing in main: the thresholds hold for the
// blocks allocated after them. Where the environment sets the library's
// tunables, the user's choice stands and nothing is changed.
void set_heap_thresholds();
