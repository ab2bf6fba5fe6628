#pragma once
// The one way a test waits for a condition that the event loop brings about.
#include <functional>

/// Runs the event loop until `done` holds or `timeoutMs` has passed; whether it holds.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);
