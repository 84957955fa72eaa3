#pragma once
// No exception may cross a window procedure, dialog procedure, thread entry
// or COM method: the system would unwind through frames that cannot take it.
// Each such boundary runs its body through GuardedCall, which ends the
// operation quietly and returns the boundary's fallback value.

#include <utility>

template <typename Result, typename Body>
Result GuardedCall(Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return fallback;
    }
}

template <typename Body>
void GuardedCall(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}
