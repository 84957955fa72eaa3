// The updater ends a program of ours by force while that program rewrites
// the settings file: through the settings lock, the end never lands inside
// a write, and the file is whole every time.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/common/IniFile.h"
#include "shell/common/ProgramFolder.h"
#include "tests/support/Harness.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"
#include "updater/ProcessControl.h"

using harness::OwnProgram;
using harness::Process;
using harness::StartOwnDisabledCase;
using harness::WaitUntil;

namespace {

const wchar_t kFileVar[] = L"VEL_FORCED_END_SETTINGS";
const wchar_t kSignalVar[] = L"VEL_FORCED_END_SIGNAL";
// Keys enough that each rewrite takes a while, as a user's file with its
// hosts, keys and choices does.
constexpr int kFillerKeys = 150;
constexpr int kEnds = 60;
// Writes the child makes before the end comes, so that it comes mid-stream.
constexpr int kWritesBeforeEnd = 20;

CString FillerKey(int i) {
    return FormatString(L"k%03d", i);
}
CString FillerValue(int i) {
    return FormatString(L"value-%03d-of-the-user", i);
}

// The child's part: the client's writes, one after another, until it is ended.
TEST(DISABLED_SettingsWriterUntilEnded, WritesWithoutEnd) {
    wchar_t file[MAX_PATH] = {}, signal[MAX_PATH] = {};
    ASSERT_NE(::GetEnvironmentVariableW(kFileVar, file, MAX_PATH), 0u);
    ASSERT_NE(::GetEnvironmentVariableW(kSignalVar, signal, MAX_PATH), 0u);
    const CIniFile ini(file);
    for (int i = 1;; ++i) {
        ini.WriteInt(L"count", i);
        // Said beside the settings file, so that the one waiting for it does
        // not touch the settings and the end comes at any point of a write.
        if (i == kWritesBeforeEnd) ASSERT_TRUE(WriteBytes(signal, "1"));
    }
}

TEST(ProcessControl, AProgramEndedByForceWhileWritingTheSettingsLeavesThemWhole) {
    TestFolder folder(L"forced");
    const CString programDir = folder.Path() + L"\\";
    ASSERT_TRUE(::CreateDirectoryW(programDir + kBinFolder, nullptr));
    const CString ini = BinFilePath(programDir, kConfigIniName);
    // This test program plays the client: a copy under the client's name,
    // so that the updater's own path finds it, and only it.
    const CString client = programDir + kClientProgram;
    const CString signal = folder / L"writing";
    ASSERT_TRUE(::CopyFileW(OwnProgram(), client, FALSE));

    std::vector<std::string> lines = {"[hosts]\r\n", "update=http://127.0.0.1:1\r\n", "[main]\r\n"};
    for (int i = 0; i < kFillerKeys; ++i) lines.push_back(Narrow(FillerKey(i) + L"=" + FillerValue(i)) + "\r\n");
    std::string whole;
    for (const std::string& line : lines) whole += line;
    int cut = 0;
    for (int end = 0; end < kEnds; ++end) {
        SCOPED_TRACE(end);
        ASSERT_TRUE(WriteBytes(ini, whole));
        ::DeleteFileW(signal);
        Process writer = StartOwnDisabledCase("DISABLED_SettingsWriterUntilEnded.WritesWithoutEnd",
                                              {{kFileVar, ini}, {kSignalVar, signal}}, client);
        ASSERT_TRUE(writer.IsValid());
        ASSERT_TRUE(WaitUntil([&] { return ReadBytes(signal) == "1"; }, 60000)) << "the writer never wrote";
        bool exited = false;
        EXPECT_EQ(EndOurProgram(programDir, kClientProgram, 10000, &exited), 1);
        EXPECT_TRUE(exited);
        ASSERT_TRUE(writer.WaitForExit(10000));

        // Whole: every line the file held is there, and the writer's own key
        // with one of the values it wrote.
        const std::string after = ReadBytes(ini);
        bool complete = CIniFile(ini).ReadInt(L"count", 0) >= kWritesBeforeEnd;
        for (const std::string& line : lines) complete = complete && after.find(line) != std::string::npos;
        if (!complete) {
            ++cut;
            ADD_FAILURE() << "the settings file was cut: " << ReadBytes(ini).size() << " bytes left";
        }
    }
    EXPECT_EQ(cut, 0) << "of " << kEnds << " ends";
}

}  // namespace
