// The exception guard: the fallback comes back, and what was swallowed
// reaches the reporter once, with its label and text.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/Guard.h"

namespace {

// Runs throwing and succeeding bodies through GuardedCall and compares the value returned and the
// reports recorded. The reporter is a plain function pointer with no room for state, so the
// records go into the global g_reports, which the fixture empties before each test. The fixture
// also installs RecordReport and puts the previous reporter back, so a test may swap reporters
// freely.
struct Report {
    // Copies, because the text an exception returns from what() lives only as long as the
    // exception.
    std::string where;
    std::string what;
};
// No lock guards this list; the one test that reports from another thread joins it before reading.
std::vector<Report> g_reports;

void RecordReport(const char* where, const char* what) { g_reports.push_back({where, what}); }

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_reports.clear();
        m_previous = SetGuardReporter(&RecordReport);
    }
    void TearDown() override { SetGuardReporter(m_previous); }

private:
    GuardReporter m_previous = nullptr;
};

}  // namespace

TEST_F(GuardTest, SwallowedExceptionsReachTheReporterWithLabelAndText) {
    struct Case {
        const char* name;
        // A function pointer is enough, since none of the lambdas in the table captures anything.
        void (*body)();
        const char* expectedWhat;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("disk gone"); }, "disk gone"},
        {"derived standard exception", [] { throw std::out_of_range("index 9"); }, "index 9"},
        {"not an exception class", [] { throw 42; }, "unknown exception"},
        {"string literal", [] { throw "text"; }, "unknown exception"},
    };
    for (const Case& each : cases) {
        // SetUp runs once for the whole table, so each case has to empty the list itself.
        g_reports.clear();
        EXPECT_EQ(GuardedCall<int>("boundary", -1, [&] {
                      each.body();
                      return 1;
                  }),
                  -1)
            << each.name;
        // ASSERT and not EXPECT: the lines below index the first entry.
        ASSERT_EQ(g_reports.size(), 1u) << each.name;
        EXPECT_EQ(g_reports[0].where, "boundary") << each.name;
        EXPECT_EQ(g_reports[0].what, each.expectedWhat) << each.name;
    }
}

TEST_F(GuardTest, NothingIsReportedWhenTheBodySucceeds) {
    EXPECT_EQ(GuardedCall<int>("boundary", -1, [] { return 5; }), 5);
    bool ran = false;
    // The form without a result type takes no fallback; after an exception it simply returns.
    GuardedCall("boundary", [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(GuardTest, WithoutReporterTheGuardStillHolds) {
    // Setting a reporter returns the one it replaces, here the one SetUp installed.
    EXPECT_EQ(SetGuardReporter(nullptr), &RecordReport);
    EXPECT_EQ(GuardedCall<int>("boundary", -1, []() -> int { throw std::runtime_error("x"); }), -1);
    GuardedCall("boundary", [] { throw 1; });
    EXPECT_TRUE(g_reports.empty());
}

namespace {

// A reporter that writes through a guarded writer which itself fails, as a
// log writer on a full disk would.
void ReportThroughFailingWriter(const char* where, const char* what) {
    RecordReport(where, what);
    // This exception is swallowed while a report is already running. If it were reported as well,
    // the reporter would call itself without end.
    GuardedCall("writer", [] { throw std::runtime_error("writer failed"); });
}

void ThrowingReporter(const char* where, const char* what) {
    // Recorded before the throw, so the test can count the call although the reporter fails.
    RecordReport(where, what);
    throw std::runtime_error("reporter failed");
}

}  // namespace

TEST_F(GuardTest, ReporterFailuresNeitherLoopNorEscape) {
    SetGuardReporter(&ReportThroughFailingWriter);
    GuardedCall("boundary", [] { throw std::runtime_error("first"); });
    // Only the outer exception is listed; "writer failed" was swallowed without a report.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].what, "first");

    SetGuardReporter(&ThrowingReporter);
    EXPECT_EQ(GuardedCall<int>("boundary", -1, []() -> int { throw std::runtime_error("second"); }), -1);
    // The guard still reports afterwards: the failed report left no state behind.
    GuardedCall("boundary", [] { throw std::runtime_error("third"); });
    // The first from the failing writer, the second and third from the throwing reporter, which is
    // called anew each time.
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[2].what, "third");
}

TEST_F(GuardTest, ThreadEntryReportsFromItsOwnThread) {
    std::thread worker([] { GuardedCall("worker thread", [] { throw std::runtime_error("worker"); }); });
    worker.join();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].where, "worker thread");
    EXPECT_EQ(g_reports[0].what, "worker");
}
