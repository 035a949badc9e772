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

// Gives the heap's free pages back to the system, a piece at a time, so that
// the heap's lock is never held for long: the window's thread shares that one
// arena, and waits on the lock at its next allocation. The C library's own
// trim walks the whole heap under the lock and hands each free stretch back
// there (a third of a second after a 100,000-product session on a quiet
// machine, seconds on a loaded one: a frozen window). Here each free stretch
// is taken as an ordinary block, given back outside the lock, and freed.
// Stretches shorter than 5 kB stay. A stretch cut in several blocks keeps the
// page where two of them meet until it is taken again whole, once they are
// all freed. Slow as a whole (a system call per piece): call it on a worker.
// A call made while another runs returns at once, and the one running goes
// round once more for it. Does nothing outside glibc or under a sanitizer's
// allocator.
void returnFreedHeapMemory();

// Hands the freed blocks that the C library keeps for the calling thread
// back to the heap. Up to seven freed blocks of each small size wait there
// for the thread's next allocations, out of the heap's reach: blocks of a
// session's screens, spread all over a heap that a catalogue grew, each
// keep their page and cut the free stretch around them in two. Blocks taken
// just now from the heap wait in their place. Call it on the thread, before
// returnFreedHeapMemory. Does nothing outside glibc or under a sanitizer's
// allocator.
void handBackThreadCache();
