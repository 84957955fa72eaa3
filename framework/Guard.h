#pragma once
// No exception may cross a window procedure, dialog procedure, thread entry
// or COM method: the system would unwind through frames that cannot take it.
// Each such boundary runs its body through GuardedCall, which ends the
// operation quietly and returns the boundary's fallback value. Quietly for
// the user, not for us: what was swallowed goes to the reporter the program
// sets (the client's log), with the boundary's label.

#include <utility>

// Where the exception was caught (a boundary's label) and its text: what()
// for a standard exception, "unknown exception" for anything else. Called on
// the thread that caught it; it must not throw (what it throws is dropped).
using GuardReporter = void (*)(const char* where, const char* what);

// Sets the reporter for every thread; nullptr (the default) reports nothing.
// Returns the reporter it replaces.
GuardReporter SetGuardReporter(GuardReporter reporter) noexcept;

// Hands the exception being handled to the reporter. Only valid inside a
// catch block. A report raised while the reporter runs on the same thread
// (a log writer that guards itself and fails) is dropped, not looped.
void ReportSwallowedException(const char* where) noexcept;

template <typename Result, typename Body>
Result GuardedCall(const char* where, Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        ReportSwallowedException(where);
        return fallback;
    }
}

template <typename Body>
void GuardedCall(const char* where, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportSwallowedException(where);
    }
}
