#pragma once
// Waiting for a state in tests. The event loop runs freely meanwhile (the
// browser engine needs it for every answer), and the limit is long: a busy
// machine only makes a test slower, never failing.
#include <functional>

constexpr int kPatience = 120000;

// Runs the event loop until `done` holds; false when it never did.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kPatience);
