#include "framework/Seam.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<SeamReporter> g_reporter{nullptr};
thread_local bool t_reporting = false;

// The stand-ins alive, as a list through the entries themselves: entering
// and leaving cost a lock and no allocation, and cannot fail. Both are
// constant-initialised, so a stand-in made or dropped by a static object
// finds them ready.
SRWLOCK g_aliveLock = SRWLOCK_INIT;
SeamStandInEntry* g_firstAlive = nullptr;

class AliveListHold {
public:
    AliveListHold() noexcept { ::AcquireSRWLockExclusive(&g_aliveLock); }
    ~AliveListHold() { ::ReleaseSRWLockExclusive(&g_aliveLock); }
    AliveListHold(const AliveListHold&) = delete;
    AliveListHold& operator=(const AliveListHold&) = delete;
};

}  // namespace

SeamReporter SetSeamReporter(SeamReporter reporter) noexcept {
    return g_reporter.exchange(reporter);
}

void EndForSeamNotGiven(const char* name) noexcept {
    if (!name) name = "(unnamed)";
    char text[256];
    std::snprintf(text, sizeof(text), "seam not given: %s\n", name);
    std::fputs(text, stderr);
    std::fflush(stderr);
    ::OutputDebugStringA(text);
    SeamReporter reporter = g_reporter.load();
    if (reporter && !t_reporting) {
        t_reporting = true;
        try {
            reporter(name);
        } catch (...) {
        }
    }
    // Not abort(): the runtime may answer it with a box, which nobody would
    // close in a test run.
    std::_Exit(3);
}

SeamStandInEntry::SeamStandInEntry(const char* name) noexcept : m_name(name) {
    Enter();
}

SeamStandInEntry::SeamStandInEntry(const SeamStandInEntry& other) noexcept : m_name(other.m_name) {
    Enter();
}

SeamStandInEntry& SeamStandInEntry::operator=(const SeamStandInEntry& other) noexcept {
    AliveListHold hold;
    m_name = other.m_name;
    return *this;
}

SeamStandInEntry::~SeamStandInEntry() {
    AliveListHold hold;
    if (m_previous) {
        m_previous->m_next = m_next;
    } else {
        g_firstAlive = m_next;
    }
    if (m_next) m_next->m_previous = m_previous;
}

void SeamStandInEntry::Enter() noexcept {
    AliveListHold hold;
    m_next = g_firstAlive;
    if (m_next) m_next->m_previous = this;
    g_firstAlive = this;
}

std::vector<std::string> SeamStandInsAlive() {
    std::vector<std::string> names;
    {
        AliveListHold hold;
        for (const SeamStandInEntry* entry = g_firstAlive; entry; entry = entry->m_next) {
            names.emplace_back(entry->m_name ? entry->m_name : "(unnamed)");
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
