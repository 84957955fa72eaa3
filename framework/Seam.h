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
//
// Every stand-in is in a registry while it lives (each copy too), so that
// the application object's seams can be checked for a seam it left to its
// stand-in without a list of the seams (SeamStandInsAlive). A program sees
// a stand-in reached in its own log through the reporter it sets
// (SetSeamReporter): a user's program has no error output anyone sees.

#include <functional>
#include <string>
#include <vector>

// The name of the seam reached empty. Called on the thread that reached it,
// right before the process ends; it must not throw and must not wait for
// another thread, which may be the one that reached it. A stand-in reached
// while it runs on that thread ends the process without a second report.
using SeamReporter = void (*)(const char* name);

// Sets the reporter for every thread; nullptr (the default) reports nothing
// beyond the error output and the debugger. Returns the reporter it replaces.
SeamReporter SetSeamReporter(SeamReporter reporter) noexcept;

// Writes "seam not given: <name>" to the error output and the debugger,
// hands the name to the reporter and ends the process with exit code 3,
// running no handler and no box.
[[noreturn]] void EndForSeamNotGiven(const char* name) noexcept;

// The names of the stand-ins alive now in this process, sorted, each once.
// Safe on any thread; a snapshot that other threads may change at once.
std::vector<std::string> SeamStandInsAlive();

// A stand-in's place in the registry of stand-ins alive: each object,
// whether made, copied or moved from another, is in it from its
// construction to its destruction (a moved-from stand-in stays a stand-in
// until it goes). Assignment takes the other's name and keeps the place.
class SeamStandInEntry {
public:
    explicit SeamStandInEntry(const char* name) noexcept;
    SeamStandInEntry(const SeamStandInEntry& other) noexcept;
    SeamStandInEntry& operator=(const SeamStandInEntry& other) noexcept;
    ~SeamStandInEntry();

    const char* Name() const noexcept { return m_name; }

private:
    friend std::vector<std::string> SeamStandInsAlive();
    void Enter() noexcept;

    const char* m_name;
    SeamStandInEntry* m_previous = nullptr;
    SeamStandInEntry* m_next = nullptr;
};

template <typename Fn>
struct NotGivenSeam;

template <typename Result, typename... Args>
struct NotGivenSeam<std::function<Result(Args...)>> {
    SeamStandInEntry entry;
    Result operator()(Args...) const { EndForSeamNotGiven(entry.Name()); }
};

// The stand-in for a seam of type Fn (a std::function) named name, a
// string that outlives every copy (a literal).
template <typename Fn>
Fn SeamNotGiven(const char* name) {
    return NotGivenSeam<Fn>{SeamStandInEntry(name)};
}

// Whether a seam holds a function of its own: neither empty nor the stand-in.
template <typename Fn>
bool SeamGiven(const Fn& seam) {
    return seam && seam.template target<NotGivenSeam<Fn>>() == nullptr;
}
