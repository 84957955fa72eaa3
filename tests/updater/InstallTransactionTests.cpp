// Installing a release archive: all or nothing, on plain files.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/Handles.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/UpdaterWork.h"
#include "shell/zip/ZipReader.h"
#include "tests/support/Harness.h"
#include "tests/support/TestFolder.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "updater/InstallTransaction.h"
#include "vel_version.h"

using namespace updater_test;
using harness::DistFolder;

#define WIDEN_(text) L##text
#define WIDEN(text) WIDEN_(text)

namespace {

// A program folder as the updater sees it: the path ends with a backslash.
class InstallTest : public testing::Test {
protected:
    void SetUp() override {
        m_program = m_root.Path() + L"\\program\\";
        ::CreateDirectoryW(m_program.Left(m_program.GetLength() - 1), nullptr);
        ::CreateDirectoryW(m_program + L"bin", nullptr);
    }
    void Write(const wchar_t* relative, const std::string& bytes) {
        CString path = m_program + relative;
        for (int slash = path.Find(L'\\', 3); slash > 0; slash = path.Find(L'\\', slash + 1)) {
            ::CreateDirectoryW(path.Left(slash), nullptr);
        }
        ASSERT_TRUE(WriteBytes(path, bytes)) << relative;
    }
    std::string Read(const wchar_t* relative) { return ReadBytes(m_program + relative); }
    bool Exists(const wchar_t* relative) {
        return ::GetFileAttributesW(m_program + relative) != INVALID_FILE_ATTRIBUTES;
    }
    CString WriteArchive(const std::vector<ZipItem>& items) {
        CString path = m_program + L"bin\\release.zip";
        EXPECT_TRUE(WriteBytes(path, MakeZip(items)));
        return path;
    }
    // Held open without sharing, as a program that keeps its file locked.
    UniqueHandle Lock(const wchar_t* relative) {
        return UniqueHandle(
            ::CreateFileW(m_program + relative, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }
    TreeSnapshot Snapshot() { return SnapshotTree(m_program.Left(m_program.GetLength() - 1)); }

    TestFolder m_root{L"install"};
    CString m_program;
};

std::vector<ZipItem> ReleaseItems() {
    return {{"Velbox.exe", "client 2"},     {"skins/", ""},     {"skins/web/", ""},
            {"skins/web/top.png", "top 2"}, {"games/new/", ""}, {"games/new/readme.txt", "new folder"},
            {"bin/notes.txt", "notes 2"}};
}

}  // namespace

TEST_F(InstallTest, ReplacesFilesAndAddsFoldersCountingEveryEntry) {
    Write(L"Velbox.exe", "client 1");
    Write(L"skins\\web\\top.png", "top 1");
    Write(L"skins\\web\\keep.png", "untouched");
    Write(L"Velbox.exe.config", "kept");
    ::SetFileAttributesW(m_program + L"skins\\web\\top.png", FILE_ATTRIBUTE_READONLY);
    CString archive = WriteArchive(ReleaseItems());

    std::vector<std::pair<int, int>> reports;
    CString failed;
    InstallOutcome outcome = InstallArchive(
        m_program, archive, [&](int done, int total) { reports.emplace_back(done, total); }, &failed);

    EXPECT_EQ(outcome, InstallOutcome::kInstalled) << failed.GetString();
    EXPECT_EQ(Read(L"Velbox.exe"), "client 2");
    EXPECT_EQ(Read(L"skins\\web\\top.png"), "top 2");
    EXPECT_EQ(Read(L"skins\\web\\keep.png"), "untouched");
    EXPECT_EQ(Read(L"Velbox.exe.config"), "kept");
    EXPECT_EQ(Read(L"games\\new\\readme.txt"), "new folder");
    EXPECT_EQ(Read(L"bin\\notes.txt"), "notes 2");
    // The total first, then 1..n as entries are written, so the bar reaches its end.
    ASSERT_EQ(reports.size(), 8u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].first, static_cast<int>(i));
        EXPECT_EQ(reports[i].second, 7);
    }
    // Committed: only the journal stays until the caller has dealt with the
    // archive and the keys; then nothing of the work is left.
    EXPECT_EQ(ReadInstallJournalState(m_program), JournalState::kCommitted);
    CloseInstallJournal(m_program);
    EXPECT_FALSE(Exists(L"bin\\VelpatchWork"));
}

TEST_F(InstallTest, AFileThatCannotBeReplacedLeavesTheFolderExactlyAsItWas) {
    // Names around the locked one, so that some files are replaced before it
    // fails and must be put back.
    Write(L"a.txt", "a 1");
    Write(L"m.txt", "m 1");
    Write(L"sub\\z.txt", "z 1");
    Write(L"skins\\web\\top.png", "top 1");
    CString archive = WriteArchive({{"a.txt", "a 2"},
                                    {"b-new/", ""},
                                    {"b-new/x.txt", "x"},
                                    {"m.txt", "m 2"},
                                    {"sub/z.txt", "z 2"},
                                    {"skins/web/top.png", "top 2"}});
    TreeSnapshot before = Snapshot();
    CString failed;
    {
        UniqueHandle held = Lock(L"m.txt");
        ASSERT_TRUE(held);
        EXPECT_EQ(InstallArchive(m_program, archive, nullptr, &failed), InstallOutcome::kReplaceFailed);
    }
    EXPECT_EQ(failed, m_program + L"m.txt");
    EXPECT_EQ(TreeDifferences(before, Snapshot()), "");
    EXPECT_FALSE(Exists(L"b-new"));
}

TEST_F(InstallTest, AFolderWhereTheReleaseHasAFileIsAFailureToo) {
    Write(L"a.txt", "a 1");
    Write(L"data\\inside.txt", "kept");
    CString archive = WriteArchive({{"a.txt", "a 2"}, {"data", "a file now"}});
    TreeSnapshot before = Snapshot();
    EXPECT_EQ(InstallArchive(m_program, archive, nullptr), InstallOutcome::kReplaceFailed);
    EXPECT_EQ(TreeDifferences(before, Snapshot()), "");
}

TEST_F(InstallTest, AnArchiveThatCannotBeUnpackedTouchesNothing) {
    Write(L"Velbox.exe", "client 1");
    CString archive = m_program + L"bin\\release.zip";
    std::string bytes = MakeZip(ReleaseItems());
    bytes.resize(bytes.size() / 2);  // cut off: the directory is gone
    ASSERT_TRUE(WriteBytes(archive, bytes));
    TreeSnapshot before = Snapshot();
    EXPECT_EQ(InstallArchive(m_program, archive, nullptr), InstallOutcome::kUnpackFailed);
    EXPECT_EQ(TreeDifferences(before, Snapshot()), "");
    EXPECT_EQ(InstallArchive(m_program, m_program + L"bin\\missing.zip", nullptr),
              InstallOutcome::kUnpackFailed);
    EXPECT_EQ(TreeDifferences(before, Snapshot()), "");
}

// The user's files in bin belong to no release: an archive that holds one,
// under any spelling the file system takes for it, is refused whole before
// any of its files is put in place. The archive names files that sort before
// and after the user's, so that a one-by-one check would have placed some.
TEST_F(InstallTest, AnArchiveHoldingAFileOfTheUsersInBinIsRefusedBeforeAnythingIsPlaced) {
    Write(L"Velbox.exe", "client 1");
    Write(L"bin\\Config.ini", "[main]\r\nnum=7\r\n");
    Write(L"bin\\clock.ini", "[clock]\r\ncount=1\r\n");
    Write(L"bin\\clock.ini.bak", "[clock]\r\ncount=2\r\n");
    Write(L"bin\\Log.dat", "log lines");
    const char* const names[] = {
        "bin/clock.ini",          "bin/Config.ini",         "BIN/CONFIG.INI",        "bin/clock.ini.bak",
        "bin/Clock.ini.Bak2",     "bin/clock.ini.new",      "bin/clock.ini.bak.new", "bin/clock.ini.bak2.new",
        "bin/log.dat",            "bin/VelpatchWork/x.txt", "bin/clock.ini/x.txt",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::vector<ZipItem> items = {{"a-first.txt", "new"},
                                      {"bin/Cache/loading.html", "<html>2</html>"},
                                      {name, "the release's"},
                                      {"Velbox.exe", "client 2"}};
        CString archive = WriteArchive(items);
        TreeSnapshot before = Snapshot();
        CString failed;
        EXPECT_EQ(InstallArchive(m_program, archive, nullptr, &failed), InstallOutcome::kUnpackFailed);
        EXPECT_EQ(TreeDifferences(before, Snapshot()), "");
        EXPECT_NE(failed.Find(L"\\bin\\"), -1) << Utf8(failed);
        EXPECT_EQ(ReadInstallJournalState(m_program), JournalState::kNone);
    }
}

// The project's own file in bin still installs, beside the user's files.
TEST_F(InstallTest, TheLoadingPageInBinStillInstalls) {
    Write(L"bin\\Config.ini", "[main]\r\nnum=7\r\n");
    Write(L"bin\\clock.ini", "[clock]\r\ncount=1\r\n");
    Write(L"bin\\Cache\\loading.html", "<html>1</html>");
    CString archive = WriteArchive({{"Velbox.exe", "client 2"}, {"bin/Cache/loading.html", "<html>2</html>"}});
    EXPECT_EQ(InstallArchive(m_program, archive, nullptr), InstallOutcome::kInstalled);
    EXPECT_EQ(Read(L"bin\\Cache\\loading.html"), "<html>2</html>");
    EXPECT_EQ(Read(L"Velbox.exe"), "client 2");
    EXPECT_EQ(Read(L"bin\\Config.ini"), "[main]\r\nnum=7\r\n");
    EXPECT_EQ(Read(L"bin\\clock.ini"), "[clock]\r\ncount=1\r\n");
}

// The build's own release archive, as the packer made it: no entry is one of
// the user's files, it holds the loading page, and it installs over a folder
// that holds the user's files without touching them.
TEST_F(InstallTest, TheBuildsReleaseArchiveHoldsNoneOfTheUsersFilesAndInstalls) {
    const CString release = DistFolder() + L"\\..\\release\\Velbox-" WIDEN(VEL_VERSION_TEXT) L".zip";
    ZipReaderHandle* reader = OpenZipReader(release);
    ASSERT_NE(reader, nullptr) << Utf8(release);
    stZipEntry entry{};
    ASSERT_EQ(GetZipEntry(entry, reader, -1), kZipOk);
    const int count = entry.index;
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(GetZipEntry(entry, reader, i), kZipOk);
        names.push_back(entry.name);
    }
    CloseZipReader(reader);
    bool loadingPage = false;
    for (const std::wstring& name : names) {
        EXPECT_FALSE(IsSystemBinPath(name.c_str())) << Utf8(name.c_str());
        loadingPage |= ::CompareStringOrdinal(name.c_str(), -1, L"bin/Cache/loading.html", -1, TRUE) == CSTR_EQUAL;
    }
    EXPECT_TRUE(loadingPage);

    const std::string settings = "[main]\r\nnum=7\r\n", reminders = "[clock]\r\ncount=1\r\n";
    Write(L"bin\\Config.ini", settings);
    Write(L"bin\\clock.ini", reminders);
    Write(L"bin\\clock.ini.bak", reminders);
    Write(L"bin\\Log.dat", "log lines");
    CString archive = m_program + L"bin\\release.zip";
    ASSERT_TRUE(::CopyFileW(release, archive, FALSE));
    CString failed;
    EXPECT_EQ(InstallArchive(m_program, archive, nullptr, &failed), InstallOutcome::kInstalled) << Utf8(failed);
    EXPECT_TRUE(Exists(L"Velbox.exe"));
    EXPECT_TRUE(Exists(L"bin\\Cache\\loading.html"));
    EXPECT_EQ(Read(L"bin\\Config.ini"), settings);
    EXPECT_EQ(Read(L"bin\\clock.ini"), reminders);
    EXPECT_EQ(Read(L"bin\\clock.ini.bak"), reminders);
    EXPECT_EQ(Read(L"bin\\Log.dat"), "log lines");
}

TEST_F(InstallTest, EntryNamesNeverWriteOutsideTheProgramFolder) {
    CString archive =
        WriteArchive({{"../outside.txt", "x"}, {"sub/../../outside2.txt", "x"}, {"ok.txt", "ok"}});
    InstallArchive(m_program, archive, nullptr);
    EXPECT_EQ(::GetFileAttributesW(m_root / L"outside.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW(m_root / L"outside2.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(InstallTest, ProgramFolderOutsideTheAnsiCodePage) {
    m_program = m_root.Path() + L"\\更新ŝ한\\";
    ASSERT_TRUE(::CreateDirectoryW(m_program.Left(m_program.GetLength() - 1), nullptr));
    ::CreateDirectoryW(m_program + L"bin", nullptr);
    Write(L"Velbox.exe", "client 1");
    CString archive = WriteArchive({{"Velbox.exe", "client 2"}, {"数据ŝ/한.txt", "named"}});
    EXPECT_EQ(InstallArchive(m_program, archive, nullptr), InstallOutcome::kInstalled);
    EXPECT_EQ(Read(L"Velbox.exe"), "client 2");
    EXPECT_EQ(Read(L"数据ŝ\\한.txt"), "named");
}

TEST_F(InstallTest, LeftoversGoOnceNothingUsesThem) {
    Write(L"bin\\VelpatchWork\\old-1\\Velpatch.exe", "old updater");
    Write(L"bin\\VelpatchWork\\old-1\\skins\\web\\top.png", "old picture");
    Write(L"bin\\VelpatchWork\\new-1\\half.txt", "staged");
    {
        // Still in use: stays for a later run; the rest goes now.
        UniqueHandle held = Lock(L"bin\\VelpatchWork\\old-1\\Velpatch.exe");
        ASSERT_TRUE(held);
        RemoveInstallLeftovers(m_program);
        EXPECT_TRUE(Exists(L"bin\\VelpatchWork\\old-1\\Velpatch.exe"));
        EXPECT_FALSE(Exists(L"bin\\VelpatchWork\\old-1\\skins"));
        EXPECT_FALSE(Exists(L"bin\\VelpatchWork\\new-1"));
    }
    RemoveInstallLeftovers(m_program);
    EXPECT_FALSE(Exists(L"bin\\VelpatchWork"));
    EXPECT_TRUE(Exists(L"bin"));
}

TEST_F(InstallTest, MovedAsideFilesOfAnOpenJournalAreNeverDeletedButPutBack) {
    // As a killed run leaves them: the client moved aside and its new file
    // not yet in place, a new folder made, another file replaced.
    Write(L"a.txt", "a 2");
    Write(L"games\\new.txt", "new");
    Write(L"bin\\VelpatchWork\\old-1\\Velbox.exe", "client 1");
    Write(L"bin\\VelpatchWork\\old-1\\a.txt", "a 1");
    Write(L"bin\\VelpatchWork\\new-1\\Velbox.exe", "client 2");
    Write(L"bin\\VelpatchWork\\journal.txt",
          "archive " + Utf8(m_program + L"bin\\release.zip") +
              "\nstage new-1\nbackup old-1\naside a.txt\nplace a.txt\nmade games\nplace games\\new.txt\n"
              "aside Velbox.exe\nplace Velbox.exe\nunfinished lin");
    RecordPendingUpdate(m_program + L"bin\\Config.ini", L"release.zip", L"1.2.0.0");
    Write(L"bin\\release.zip", "the archive");
    EXPECT_EQ(ReadInstallJournalState(m_program), JournalState::kUncommitted);

    RemoveInstallLeftovers(m_program);
    EXPECT_EQ(ReadBytes(m_program + L"bin\\VelpatchWork\\old-1\\Velbox.exe"), "client 1");
    EXPECT_EQ(ReadBytes(m_program + L"bin\\VelpatchWork\\old-1\\a.txt"), "a 1");

    EXPECT_EQ(RecoverInstall(m_program), RecoveryOutcome::kRolledBack);
    EXPECT_EQ(Read(L"Velbox.exe"), "client 1");
    EXPECT_EQ(Read(L"a.txt"), "a 1");
    EXPECT_FALSE(Exists(L"games"));
    EXPECT_FALSE(Exists(L"bin\\VelpatchWork"));
    // The next client start installs again.
    EXPECT_EQ(Read(L"bin\\release.zip"), "the archive");
    EXPECT_EQ(ReadPendingUpdate(m_program + L"bin\\Config.ini").archiveName, L"release.zip");
    EXPECT_EQ(RecoverInstall(m_program), RecoveryOutcome::kNothingToDo);
}

TEST_F(InstallTest, AFailedUndoStepIsRetriedThenKeptAndReportedAndTheNextStartFinishesIt) {
    Write(L"a.txt", "a 1");
    Write(L"m.txt", "m 1");
    Write(L"sub\\z.txt", "z 1");
    CString archive = WriteArchive(
        {{"a.txt", "a 2"}, {"b-new/", ""}, {"b-new/x.txt", "x"}, {"m.txt", "m 2"}, {"sub/z.txt", "z 2"}});
    RecordPendingUpdate(m_program + L"bin\\Config.ini", L"release.zip", L"1.2.0.0");
    TreeSnapshot before = Snapshot();

    // A scanner holds the new a.txt for as long as the undo keeps trying:
    // it can be neither replaced nor renamed.
    InstallSeams seams = InstallSeams::Real();
    int attemptsOnA = 0;
    std::vector<DWORD> pauses;
    const CString a = m_program + L"a.txt";
    seams.moveFile = [&](const wchar_t* from, const wchar_t* to, DWORD flags) {
        const bool newAHeld = ReadBytes(a) == "a 2";
        if (newAHeld && ((flags & MOVEFILE_REPLACE_EXISTING) && CString(to) == a)) ++attemptsOnA;
        if (newAHeld && (CString(to) == a || CString(from) == a)) {
            ::SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        return ::MoveFileExW(from, to, flags) != FALSE;
    };
    seams.pause = [&](DWORD ms) { pauses.push_back(ms); };
    {
        UniqueHandle held = Lock(L"sub\\z.txt");  // the replace fails at the last file
        ASSERT_TRUE(held);
        EXPECT_EQ(InstallArchive(m_program, archive, nullptr, nullptr, seams),
                  InstallOutcome::kRollbackIncomplete);
    }
    EXPECT_GT(attemptsOnA, 2);
    ASSERT_EQ(pauses.size(), static_cast<size_t>(attemptsOnA - 1));
    for (size_t i = 1; i < pauses.size(); ++i) EXPECT_GT(pauses[i], pauses[i - 1]);
    // What could be put back is back; the old a.txt is kept, not deleted.
    EXPECT_EQ(Read(L"m.txt"), "m 1");
    EXPECT_FALSE(Exists(L"b-new"));
    EXPECT_EQ(Read(L"a.txt"), "a 2");
    EXPECT_EQ(ReadInstallJournalState(m_program), JournalState::kUncommitted);
    TreeSnapshot work = SnapshotTree(m_program + L"bin\\VelpatchWork");
    bool oldAKept = false;
    for (const auto& [path, value] : work)
        oldAKept |= path.size() > 6 && path.substr(path.size() - 6) == L"\\a.txt";
    EXPECT_TRUE(oldAKept);

    // Neither another installation nor the leftover sweep goes over it.
    RemoveInstallLeftovers(m_program);
    EXPECT_EQ(InstallArchive(m_program, archive, nullptr, nullptr, seams),
              InstallOutcome::kRollbackIncomplete);
    EXPECT_EQ(Read(L"a.txt"), "a 2");

    // The next start, once the file is free: exactly the old release, the
    // archive and the keys kept.
    EXPECT_EQ(RecoverInstall(m_program), RecoveryOutcome::kRolledBack);
    EXPECT_EQ(TreeDifferences(before, Snapshot()), "");
}

TEST_F(InstallTest, ARunningProgramsNewFileIsMovedOutOfTheWayForTheOldOne) {
    Write(L"Velbox.exe", "client 1");
    Write(L"m.txt", "m 1");
    CString archive = WriteArchive({{"Velbox.exe", "client 2"}, {"m.txt", "m 2"}});
    RecordPendingUpdate(m_program + L"bin\\Config.ini", L"release.zip", L"1.2.0.0");
    TreeSnapshot before = Snapshot();

    // The new client runs (started over the half-replaced folder): its file
    // can be renamed but not replaced. The replacement fails at m.txt, so
    // the client's file must go back.
    InstallSeams seams = InstallSeams::Real();
    const CString client = m_program + L"Velbox.exe";
    seams.moveFile = [&](const wchar_t* from, const wchar_t* to, DWORD flags) {
        if ((flags & MOVEFILE_REPLACE_EXISTING) && CString(to) == client && ReadBytes(client) == "client 2") {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return ::MoveFileExW(from, to, flags) != FALSE;
    };
    seams.pause = [](DWORD) {};
    {
        UniqueHandle held = Lock(L"m.txt");
        ASSERT_TRUE(held);
        EXPECT_EQ(InstallArchive(m_program, archive, nullptr, nullptr, seams), InstallOutcome::kReplaceFailed);
    }
    EXPECT_EQ(Read(L"Velbox.exe"), "client 1");
    EXPECT_EQ(ReadInstallJournalState(m_program), JournalState::kNone);
    EXPECT_EQ(TreeDifferences(before, Snapshot()), "");
}

// The client reads the journal at its start while the updater it started
// may be finishing that journal; a test polls it the same way. Reading it
// must never make the updater's last step, deleting it, fail: the folder
// would look cut short for ever after a finished installation.
TEST_F(InstallTest, LookingAtTheJournalNeverKeepsTheUpdaterFromDeletingIt) {
    const CString journal = GetInstallJournalPath(m_program);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ::CreateDirectoryW(GetInstallWorkDir(m_program).Left(GetInstallWorkDir(m_program).GetLength() - 1), nullptr);
        ASSERT_TRUE(WriteBytes(journal, "archive release.zip\ncommit\n"));
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::thread reader([&] {
            while (!stop.load()) {
                ReadInstallJournalState(m_program);
                ++reads;
            }
        });
        while (reads.load() == 0) std::this_thread::yield();
        const RecoveryOutcome outcome = RecoverInstall(m_program, InstallSeams::Real());
        stop = true;
        reader.join();
        EXPECT_EQ(outcome, RecoveryOutcome::kCompleted);
        ASSERT_EQ(ReadInstallJournalState(m_program), JournalState::kNone) << "the journal outlived its recovery";
    }
}
