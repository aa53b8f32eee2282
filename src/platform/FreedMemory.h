#pragma once
// Memory the program has finished with goes back to the system. Without
// this the C library's heap keeps what a large page or listing once used,
// spread over an arena for each of the browser engine's many threads.

namespace vnk {

// Sets the heap's rules. Call first in main, before any thread starts.
void setHeapRules();

// Gives the heap's free pages back to the system once the window's thread
// has been idle for a moment; every call starts the moment again, so a run
// of clicks pays nothing. Window's thread only.
void releaseFreedMemorySoon();

// The same at once (a few milliseconds on a large heap).
void releaseFreedMemory();

} // namespace vnk
