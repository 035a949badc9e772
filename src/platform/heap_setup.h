#pragma once

// Sets the C library's heap up for a program that builds long lists on
// workers: two arenas (the window's thread and the workers) instead of one per
// worker thread. What a replaced list frees is otherwise scattered over arenas
// whose other live blocks keep it from going back to the system (the stock
// page grown page by page to 20,000 products: 79-91 MB resident instead of
// 88-101; at 100,000 the runs spread too widely to tell).
// Call first thing in main, before any thread starts. Does nothing outside
// glibc.
void setUpHeap();
