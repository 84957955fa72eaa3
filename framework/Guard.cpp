#include "framework/Guard.h"

#include <atomic>
#include <exception>

namespace {

std::atomic<GuardReporter> g_reporter{nullptr};
thread_local bool t_reporting = false;

}  // namespace

GuardReporter SetGuardReporter(GuardReporter reporter) noexcept {
    return g_reporter.exchange(reporter);
}

void ReportSwallowedException(const char* where) noexcept {
    GuardReporter reporter = g_reporter.load();
    if (!reporter || t_reporting) return;
    t_reporting = true;
    try {
        // The exception object lives until the caller's handler ends, so its
        // text stays valid after this inner handler.
        const char* what = "unknown exception";
        try {
            throw;
        } catch (const std::exception& error) {
            if (error.what()) what = error.what();
        } catch (...) {
        }
        reporter(where ? where : "", what);
    } catch (...) {
    }
    t_reporting = false;
}
