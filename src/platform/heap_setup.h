#pragma once

// Sets the C library's heap up for a program that builds long lists on
// workers: one arena for every thread instead of one per worker thread. What
// a replaced list frees is otherwise scattered over arenas whose other live
// blocks keep it from going back to the system (the stock page grown page by
// page to 20,000 products: 79-91 MB resident instead of 88-101). A second
// arena for the workers was no better in the end: the network's and the
// keyring's threads share it too and leave blocks of their own among the
// lists' (100,000 products shown: 140 MB instead of 142, the login page after
// the session 23 MB above a fresh one instead of 29, the same processor time).
// Call first thing in main, before any thread starts. Does nothing outside
// glibc.
void setUpHeap();

// Gives the heap's free pages back to the system: the C library's own trim,
// which also hands back the whole pages inside free stretches between live
// blocks, not only the heap's top. It holds the heap's lock while it walks
// the heap (about 20 ms after a 100,000-product session on a quiet machine):
// call it on a worker, and once a session's workers have ended, since each
// thread keeps freed blocks of its own that cut the free stretches around
// them. Does nothing outside glibc.
void returnFreedHeapMemory();
