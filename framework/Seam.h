#pragma once
// A seam that acts outside the process (the network, the shell, starting a
// program, a box a person must answer) has no default. It starts as a
// stand-in that, when called, writes the seam's name to the error output and
// ends the process at once: a test that did not give a seam it reaches fails
// there, named, and nothing acts on the machine. The application object
// gives every such seam its real function; pure seams (the clock, the
// page's script) keep a real default and need none of this.
//
//   std::function<bool()> isNetworkAlive = SeamNotGiven<std::function<bool()>>("ClientSeams::isNetworkAlive");

#include <functional>

// Writes "seam not given: <name>" to the error output and the debugger and
// ends the process with exit code 3, running no handler and no box.
[[noreturn]] void EndForSeamNotGiven(const char* name) noexcept;

template <typename Fn>
struct NotGivenSeam;

template <typename Result, typename... Args>
struct NotGivenSeam<std::function<Result(Args...)>> {
    const char* name;
    Result operator()(Args...) const { EndForSeamNotGiven(name); }
};

// The stand-in for a seam of type Fn (a std::function) named name.
template <typename Fn>
Fn SeamNotGiven(const char* name) {
    return NotGivenSeam<Fn>{name};
}

// Whether a seam holds a function of its own: neither empty nor the stand-in.
template <typename Fn>
bool SeamGiven(const Fn& seam) {
    return seam && seam.template target<NotGivenSeam<Fn>>() == nullptr;
}
