#pragma once
// The heap of both programs on huge pages.

// A large model makes the heap grow by hundreds of MB while it is read and
// set up. On small pages the page faults for that memory took a third of the
// loading time (10^5 variables: 3.6 s, 2.4 s on huge pages), and the limit
// counts them. The C library takes huge pages for its heap only when told
// so in the environment before the process starts, so the program starts
// itself again once with that setting, unless the environment already sets
// the library's tunables (the user's choice then stands). The same setting
// keeps memory freed at the top of the heap for the next allocations. Returns only when
// the program goes on as it is: the setting was there, or the new start
// failed.
void use_huge_heap_pages(char** argv);
