/*
 * Drives the log through real files and checks the exact bytes that reach them. The settings sit
 * in the global g_log, which the fixture resets around each test and points into its own folder. A
 * test usually calls StartLog first, since WriteLog does nothing before it, then reads the file
 * back, splits it at CR LF and matches single lines. StartLog adds two banner lines, so a test's
 * own text begins at lines[2].
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Guard.h"
#include "framework/Seam.h"
#include "shell/common/Log.h"
#include "tests/support/TestFolder.h"

namespace {

// Cuts at each CR LF and leaves the pair out: "a\r\nb\r\n" gives "a" and "b" and ends with start
// at 6, the size. Empty input gives no lines and passes. Text after the last pair is not returned
// but fails the check below.
std::vector<std::string> SplitCrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2) {
        lines.push_back(bytes.substr(start, at - start));
    }
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
}

// The parentheses matter: braces would make a string of two characters, code 50 and a star.
const std::string kStars(50, '*');

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = LogState();
        g_log.name = L"nusk";
        g_log.path = m_folder / L"Log.dat";
    }
    // g_log outlives the fixture, so its path into m_folder is dropped before m_folder is
    // destroyed.
    void TearDown() override { g_log = LogState(); }

    // "<date time>  <text>  ": two blanks on each side of the text.
    static void ExpectLine(const std::string& line, const std::string& text) {
        // Four blanks and at least one character of stamp; for "line" that is 9. A shorter line
        // would make the unsigned subtractions below wrap, so the helper returns here.
        ASSERT_GE(line.size(), text.size() + 5) << line;
        EXPECT_EQ(line.substr(line.size() - text.size() - 2), text + "  ") << line;
        // What is left before the text and its four blanks: a line of 30 with a text of 4 has a
        // stamp of 22.
        std::string stamp = line.substr(0, line.size() - text.size() - 4);
        EXPECT_EQ(line.substr(stamp.size(), 2), "  ") << line;
        EXPECT_TRUE(std::regex_search(stamp, std::regex("[0-9]"))) << "no date in: " << line;
    }

    TestFolder m_folder{L"log"};
};

}  // namespace

TEST_F(LogTest, InitLogPathPointsIntoTheProgramsBinFolder) {
    InitLogPath();
    wchar_t exe[MAX_PATH];
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    CString expected(exe);
    expected = expected.Left(expected.ReverseFind(L'\\') + 1) + L"bin\\Log.dat";
    EXPECT_EQ(g_log.path, expected);
}

TEST_F(LogTest, StartWritesTheTwoBannerLines) {
    StartLog();
    auto lines = SplitCrLfLines(ReadBytes(g_log.path));
    ASSERT_EQ(lines.size(), 2u);
    ExpectLine(lines[0], kStars);
    ExpectLine(lines[1], "nusk Log Trace");

    // Each start appends its banner again.
    WriteLog(L"line");
    StartLog();
    lines = SplitCrLfLines(ReadBytes(g_log.path));
    ASSERT_EQ(lines.size(), 5u);
    ExpectLine(lines[2], "line");
    ExpectLine(lines[3], kStars);
}

TEST_F(LogTest, FileOfOneMebibyteIsEmptiedAtStartAndOneByteLessIsKept) {
    struct Case {
        size_t size;
        bool kept;
    } cases[] = {{1048576, false}, {1048575, true}, {2000000, false}};
    for (const auto& c : cases) {
        std::string old(c.size, 'x');
        ASSERT_TRUE(WriteBytes(g_log.path, old));
        // StartLog leaves enabled at 1, and the fixture resets g_log between tests, not between
        // cases.
        g_log.enabled = 0;
        StartLog();
        std::string now = ReadBytes(g_log.path);
        if (c.kept) {
            ASSERT_GT(now.size(), old.size());
            EXPECT_EQ(now.substr(0, old.size()), old);
            // The old bytes hold no CR LF, so they are cut off first; otherwise they would run
            // into the first banner line.
            EXPECT_EQ(SplitCrLfLines(now.substr(old.size())).size(), 2u);
        } else {
            auto lines = SplitCrLfLines(now);
            ASSERT_EQ(lines.size(), 2u) << c.size;
            ExpectLine(lines[1], "nusk Log Trace");
        }
    }
}

TEST_F(LogTest, ChineseTextIsStoredAsCodePage936) {
    StartLog();
    WriteLog(L"\u6D4B\u8BD5\u65E5\u5FD7");  // 测试日志
    auto lines = SplitCrLfLines(ReadBytes(g_log.path));
    ASSERT_EQ(lines.size(), 3u);
    // Two bytes for each of the four characters, compared raw.
    ExpectLine(lines[2], "\xB2\xE2\xCA\xD4\xC8\xD5\xD6\xBE");
}

TEST_F(LogTest, WritesBeforeStartOrWithoutPathDoNothing) {
    WriteLog(L"too early");
    EXPECT_FALSE(::GetFileAttributesW(g_log.path) != INVALID_FILE_ATTRIBUTES);

    g_log.path.Empty();
    StartLog();  // must not fail
    WriteLog(L"nowhere");
    ClearLog();
    // With no path the log still counts as started, so the write above was not stopped for coming
    // too early.
    EXPECT_EQ(g_log.enabled, 1);

    // A missing folder is a silent no-op too.
    g_log.path = m_folder / L"missing\\Log.dat";
    WriteLog(L"nowhere");
    EXPECT_TRUE(ReadBytes(g_log.path).empty());
}

TEST_F(LogTest, ClearLogEmptiesTheFile) {
    StartLog();
    ClearLog();
    EXPECT_TRUE(ReadBytes(g_log.path).empty());
    // A missing file reads as empty too, so this shows that the file was emptied and not deleted.
    EXPECT_NE(::GetFileAttributesW(g_log.path), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LogTest, SwallowedExceptionsAreLoggedOnceEach) {
    StartLog();
    GuardReporter previous = SetGuardReporter(&LogSwallowedException);
    GuardedCall("window procedure", [] { throw std::runtime_error("disk full"); });
    // An int has no what() to quote, hence the fixed words in the last line.
    GuardedCall("install thread", [] { throw 5; });
    SetGuardReporter(previous);
    auto lines = SplitCrLfLines(ReadBytes(g_log.path));
    ASSERT_EQ(lines.size(), 4u);
    ExpectLine(lines[2], "exception in window procedure: disk full");
    ExpectLine(lines[3], "exception in install thread: unknown exception");
}

TEST_F(LogTest, ASeamReachedEmptyIsLoggedByItsName) {
    StartLog();
    LogSeamNotGiven("UpdateCheckSeams::isNetworkAlive");
    auto lines = SplitCrLfLines(ReadBytes(g_log.path));
    ASSERT_EQ(lines.size(), 3u);
    ExpectLine(lines[2], "seam not given: UpdateCheckSeams::isNetworkAlive");
}

// The client's one call sets the log as the reporter of both.
TEST_F(LogTest, ReportToLogSetsTheGuardsAndTheSeamsReporter) {
    // Cleared first, so a reporter set earlier cannot pass for ReportToLog's work. Each setter
    // returns the reporter it replaces, so the two checks at the end read the new one and put the
    // old one back in one call.
    GuardReporter guardBefore = SetGuardReporter(nullptr);
    SeamReporter seamBefore = SetSeamReporter(nullptr);
    ReportToLog();
    EXPECT_EQ(SetGuardReporter(guardBefore), &LogSwallowedException);
    EXPECT_EQ(SetSeamReporter(seamBefore), &LogSeamNotGiven);
}
