#pragma once
// Memory the program has finished with goes back to the system. Without
// this the C library's heap keeps what a large page or listing once used,
// spread over an arena for each of the browser engine's many threads.

namespace vnk {

// Sets the heap's rules. Call first in main, before any thread starts.
void setHeapRules();

// Gives the heap's free memory back to the system, also what lies between
// blocks still in use.
void trimHeap();

} // namespace vnk
