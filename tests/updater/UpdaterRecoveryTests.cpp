// An installation killed at a chosen step of its journal, and the next
// updater start: the folder ends as it was before, or, once the journal was
// committed, as the new release. The killed installation runs in a child
// process of this test program that stops before the chosen journal line
// and waits to be ended, so the kill point is exact.

#include <gtest/gtest.h>

#include "shell/common/PendingUpdate.h"
#include "shell/common/UpdaterWork.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "updater/InstallTransaction.h"
#include "updater/ProcessControl.h"

using namespace harness;
using namespace updater_test;

namespace {

const wchar_t kProgramVar[] = L"VEL_KILL_PROGRAM";
const wchar_t kArchiveVar[] = L"VEL_KILL_ARCHIVE";
const wchar_t kStopVar[] = L"VEL_KILL_STOP";
const wchar_t kSignalVar[] = L"VEL_KILL_SIGNAL";
// Stop once the installation has returned, its journal committed.
const char kAfterCommit[] = "(committed)";

CString Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    return length > 0 && length < MAX_PATH * 2 ? CString(value) : CString();
}

[[noreturn]] void StopHere(const CString& signal) {
    WriteBytes(signal, "stopped");
    for (;;) ::Sleep(INFINITE);
}

struct KillPoint {
    const char* name;
    const char* stopBefore;  // the journal line, or kAfterCommit
};

void PrintTo(const KillPoint& point, std::ostream* os) {
    *os << point.name;
}

// The journal of the release below: a.txt, games (new), games\new.txt,
// m.txt, sub\z.txt (sub is there already), Velbox.exe, in that order.
const KillPoint kKillPoints[] = {
    {"after one file", "made games"},
    {"after three files", "aside sub\\z.txt"},
    {"between the two renames of one file", "place m.txt"},
    {"between the two renames of the client", "place Velbox.exe"},
    {"after the last file before the committed mark", "commit"},
    {"after the committed mark", kAfterCommit},
};

}  // namespace

// The child process of the kill-point tests (never run on its own).
TEST(DISABLED_InstallKillPoint, InstallsUntilItStops) {
    CString program = Environment(kProgramVar);
    ASSERT_FALSE(program.IsEmpty());
    UpdaterLock lock(program);
    ASSERT_TRUE(lock.Acquire(0));
    std::string stop = Utf8(Environment(kStopVar));
    CString signal = Environment(kSignalVar);
    InstallSeams seams = InstallSeams::Real();
    seams.beforeJournalLine = [&](const std::string& line) {
        if (line == stop) StopHere(signal);
    };
    ASSERT_EQ(InstallArchive(program, Environment(kArchiveVar), nullptr, nullptr, seams),
              InstallOutcome::kInstalled);
    if (stop == kAfterCommit) StopHere(signal);
}

namespace {

// A program folder with a recorded release, and an installation of it
// killed at the test's kill point.
class KillPointTest : public testing::TestWithParam<KillPoint> {
protected:
    void SetUp() override {
        // Check mode finds no host: a start in that mode does its recovery
        // and nothing else.
        ::WritePrivateProfileStringW(L"hosts", L"update", L"http://127.0.0.1:1", m_folder.ConfigIni());
        ASSERT_TRUE(WriteBytes(m_folder / L"a.txt", "a 1"));
        ASSERT_TRUE(WriteBytes(m_folder / L"m.txt", "m 1"));
        ::CreateDirectoryW(m_folder / L"sub", nullptr);
        ASSERT_TRUE(WriteBytes(m_folder / L"sub\\z.txt", "z 1"));
        m_newClient = ReadFileBytes(m_folder / L"Velbox.exe") + "release 1.2";
        m_archive = m_folder / L"bin\\release.zip";
        ASSERT_TRUE(WriteBytes(m_archive, MakeZip({{"Velbox.exe", m_newClient},
                                                   {"a.txt", "a 2"},
                                                   {"games/", ""},
                                                   {"games/new.txt", "new"},
                                                   {"m.txt", "m 2"},
                                                   {"sub/z.txt", "z 2"}})));
        RecordPendingUpdate(m_folder.ConfigIni(), L"release.zip", L"1.2.0.0");
        m_before = SnapshotTree(m_folder.Path());
    }

    void TearDown() override {
        // What a start of the updater restarted.
        EndOurProgram(Program(), L"Velbox.exe", 10000);
        EndOurProgram(Program(), L"Velpatch.exe", 10000);
    }

    CString Program() const { return m_folder.Path() + L"\\"; }
    bool Committed() const { return std::string(GetParam().stopBefore) == kAfterCommit; }

    // Runs the installation in a child process up to the kill point and ends it there.
    void InstallAndKill() {
        CString signal = m_folder / L"stopped.signal";
        Process child = StartOwnDisabledCase("DISABLED_InstallKillPoint.InstallsUntilItStops",
                                             {{kProgramVar, Program()},
                                              {kArchiveVar, m_archive},
                                              {kStopVar, CString(Widen(GetParam().stopBefore).c_str())},
                                              {kSignalVar, signal}});
        ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(signal) == "stopped"; }, 30000))
            << "the installation never reached its kill point";
        child.Kill();
        ASSERT_TRUE(child.WaitForExit());
        ::DeleteFileW(signal);
        EXPECT_EQ(ReadInstallJournalState(Program()),
                  Committed() ? JournalState::kCommitted : JournalState::kUncommitted);
        EXPECT_TRUE(InstallNeedsRecovery(Program())) << "a client starting now must start the updater";
    }

    // The folder is the new release, whole, and nothing is pending. A
    // client that ran there adds its log.
    void ExpectTheNewRelease(const std::vector<std::wstring>& skip = {}) const {
        EXPECT_EQ(TreeDifferences(m_before, SnapshotTree(m_folder.Path(), skip)),
                  "changed: Velbox.exe\nchanged: a.txt\nchanged: bin\\Config.ini\ngone: bin\\release.zip\n"
                  "changed: m.txt\nchanged: sub\\z.txt\nadded: games\\\nadded: games\\new.txt\n");
        EXPECT_TRUE(ReadFileBytes(m_folder / L"Velbox.exe") == m_newClient) << "newClient not in place";
        EXPECT_EQ(ReadFileBytes(m_folder / L"m.txt"), "m 2");
        EXPECT_EQ(ReadFileBytes(m_folder / L"games\\new.txt"), "new");
        EXPECT_TRUE(ReadPendingUpdate(m_folder.ConfigIni()).archiveName.IsEmpty());
    }

    ProgramFolder m_folder;
    std::string m_newClient;
    CString m_archive;
    TreeSnapshot m_before;
};

}  // namespace

TEST_P(KillPointTest, TheNextStartLeavesAWholeFolder) {
    ASSERT_NO_FATAL_FAILURE(InstallAndKill());

    // The next start, in any mode, holds the lock and repairs before its
    // window exists.
    Process next = Process::Start(m_folder / L"Velpatch.exe", L"update");
    ASSERT_TRUE(WaitUntil([&] { return !TopLevelWindows(next.Id()).empty() || !next.IsRunning(); }, 30000));
    next.Kill();
    ASSERT_TRUE(next.WaitForExit());

    if (!Committed()) {
        EXPECT_EQ(TreeDifferences(m_before, SnapshotTree(m_folder.Path())), "");
        EXPECT_EQ(ReadPendingUpdate(m_folder.ConfigIni()).archiveName, L"release.zip");
    } else {
        ExpectTheNewRelease();
    }
    EXPECT_FALSE(InstallNeedsRecovery(Program()));
}

TEST_P(KillPointTest, AClientStartedAfterTheKillLeadsToTheWholeNewRelease) {
    if (std::string(GetParam().stopBefore) == "place Velbox.exe") {
        GTEST_SKIP() << "the client's own file is moved aside: there is no client to start";
    }
    ASSERT_NO_FATAL_FAILURE(InstallAndKill());

    // The client starts the updater, which repairs the folder; after an
    // installation cut short it also ends the client, installs the recorded
    // release again and starts the client anew.
    Process client = Process::Start(m_folder / L"Velbox.exe");
    ASSERT_TRUE(WaitUntil([&] { return ReadInstallJournalState(Program()) == JournalState::kNone; }, 60000))
        << "the folder was never put right";
    ASSERT_TRUE(WaitUntil([&] { return !IsUpdaterAtWork(Program()) && (Committed() || !client.IsRunning()); },
                          60000))
        << "the updater never finished";
    ExpectTheNewRelease({L"bin\\Log.dat"});
    EXPECT_FALSE(InstallNeedsRecovery(Program()));
}

INSTANTIATE_TEST_SUITE_P(Install, KillPointTest, testing::ValuesIn(kKillPoints),
                         [](const testing::TestParamInfo<KillPoint>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });
