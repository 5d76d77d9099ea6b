#pragma once
// The one guard between Qt and the commands: no exception ever reaches the event loop.
#include <functional>

namespace quibor {

// Runs `command`. A std::exception (or anything else) thrown from it is written to standard
// error as one line with its description, and run_guarded returns normally.
void run_guarded(const std::function<void()>& command) noexcept;

}  // namespace quibor
