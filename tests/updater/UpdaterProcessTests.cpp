// Velpatch started as the client starts it, in a program folder of the
// test's own with stand-ins running as the client, the player and the alarm
// clock: what it ends, what it installs, what it leaves and how it restarts
// the client.

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <memory>

#include "framework/Handles.h"
#include "shell/common/FileDigest.h"
#include "shell/common/FileUtils.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/UpdaterWork.h"
#include "shell/net/WebDownload.h"
#include "tests/support/Harness.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "updater/ProcessControl.h"

using namespace harness;
using namespace updater_test;

namespace {

constexpr DWORD kUpdaterRunMs = 30000;
// Check mode waits 10 s before it looks at the manifest.
constexpr DWORD kCheckModeRunMs = 45000;

class UpdaterProcessTest : public testing::Test {
protected:
    // The programs the updater ends and starts are stand-ins: no real client
    // ever runs in these tests.
    void SetUp() override {
        for (const wchar_t* name : {L"Velbox.exe", L"Velstage.exe", L"Velalarm.exe"}) PlaceStandIn(name);
    }
    void TearDown() override {
        m_updater.Kill();
        // Whatever the updater started, recorded yet or not.
        for (const wchar_t* name : {L"Velbox.exe", L"Velstage.exe", L"Velalarm.exe"}) {
            EndOurProgram(Dir(), name, 10000);
        }
        m_running.clear();
    }

    CString Program(const wchar_t* name) const { return m_folder / name; }
    CString Dir() const { return m_folder.Path() + L"\\"; }

    // Puts the stand-in in place of a program of the folder.
    void PlaceStandIn(const wchar_t* name) {
        ASSERT_TRUE(::CopyFileW(StandInProgram(), Program(name), FALSE)) << Utf8(name);
        // Records of an earlier run that left its folder behind do not count.
        ::DeleteFileW(Program(name) + L".starts");
    }
    // Starts a stand-in and waits until it runs.
    Process& StartStandIn(const wchar_t* name) {
        size_t before = ReadStarts(Program(name)).size();
        m_running.push_back(Process::Start(Program(name)));
        EXPECT_TRUE(WaitUntil([&] { return ReadStarts(Program(name)).size() > before; })) << Utf8(name);
        return m_running.back();
    }

    // Writes the archive into bin and records it as the pending update.
    CString RecordArchive(const std::string& bytes, const wchar_t* name = L"release.zip") {
        CString path = m_folder / L"bin\\" + name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        RecordPendingUpdate(m_folder.ConfigIni(), name, L"1.2.0.0");
        return path;
    }

    void StartUpdater(const CString& arguments) {
        m_updater = Process::Start(Program(L"Velpatch.exe"), arguments);
        ASSERT_TRUE(m_updater.IsValid());
    }

    bool KeysCleared() const {
        PendingUpdate pending = ReadPendingUpdate(m_folder.ConfigIni());
        return pending.archiveName.IsEmpty() && pending.version.IsEmpty();
    }

    bool Exists(const wchar_t* relative) const {
        return ::GetFileAttributesW(m_folder / relative) != INVALID_FILE_ATTRIBUTES;
    }

    // Waits for the client's restart after `before` earlier starts and
    // checks that it came without arguments and hidden.
    void ExpectClientRestartedHidden(size_t before) {
        CString client = Program(L"Velbox.exe");
        ASSERT_TRUE(WaitUntil([&] { return ReadStarts(client).size() > before; })) << "client not restarted";
        std::vector<StartRecord> starts = ReadStarts(client);
        ASSERT_EQ(starts.size(), before + 1) << "the client was started more than once:\n"
                                             << ReadFileBytes(client + L".starts");
        EXPECT_EQ(starts.back().commandLine, "");
        EXPECT_TRUE(starts.back().usesShowWindow);
        EXPECT_EQ(starts.back().showWindow, SW_HIDE);
    }

    std::string StandInBytes(const char* marker) {
        // A program tolerates bytes after its image: each release's copy differs.
        return ReadFileBytes(StandInProgram()) + marker;
    }

    // Check mode against an update host whose manifest route addRoute adds.
    void CheckAgainstAStallingManifest(void (*addRoute)(const PrivateHost&, const std::string&,
                                                        const std::string&)) {
        PrivateHost host = OpenPrivateHost(L"update");
        ASSERT_NE(host.port, 0);
        ::WritePrivateProfileStringW(L"hosts", L"update", host.base, m_folder.ConfigIni());
        addRoute(host, "/brvqtd/start.ini",
                 "[update]\r\nver=9.0.0.0\r\nlink=" + Utf8(host.base) + "/rel/Velbox_9.zip\r\n");
        TreeSnapshot before = SnapshotTree(m_folder.Path());

        StartUpdater(L"update");
        ASSERT_TRUE(
            WaitUntil([&] { return CountPrivateRequests(host, "/brvqtd/start.ini") == 1; }, kCheckModeRunMs));
        EXPECT_TRUE(IsUpdaterAtWork(Dir())) << "the check holds the lock while it asks";
        EXPECT_TRUE(m_updater.WaitForExit(
            CallBoundMs(kReleaseManifestLimits.totalMs, LateAllowanceMs(kReleaseManifestLimits))))
            << "the updater waited past the manifest's limits";
        EXPECT_FALSE(IsUpdaterAtWork(Dir())) << "the lock outlived the updater";
        EXPECT_EQ(CountPrivateRequests(host, "/brvqtd/start.ini"), 1);
        EXPECT_EQ(CountPrivateRequests(host, "/rel/Velbox_9.zip"), 0);
        EXPECT_TRUE(ReadStarts(Program(L"Velbox.exe")).empty()) << "the client must not be started";
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(m_folder.Path())), "");
    }

    ProgramFolder m_folder;
    std::deque<Process> m_running;  // references stay valid as it grows
    Process m_updater;
};

// The message box of a process that holds the given text; null when none.
HWND FindMessageBox(DWORD processId, const wchar_t* text) {
    for (HWND box : TopLevelWindows(processId)) {
        if (GetWindowState(box).className != L"#32770" || !::IsWindowVisible(box)) continue;
        struct Search {
            const wchar_t* text;
            bool found;
        } search{text, false};
        ::EnumChildWindows(
            box,
            [](HWND child, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                if (GetWindowState(child).text == s->text) s->found = true;
                return !s->found;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) return box;
    }
    return nullptr;
}

}  // namespace

TEST_F(UpdaterProcessTest, InstallModeEndsClientAndPlayersInstallsAndRestartsTheClientHidden) {
    Process& client = StartStandIn(L"Velbox.exe");
    Process& player = StartStandIn(L"Velstage.exe");
    std::string newClient = StandInBytes("release 1.2");
    CString archive = RecordArchive(MakeZip({{"Velbox.exe", newClient},
                                             {"skins/web/top.png", "top 1.2"},
                                             {"games/", ""},
                                             {"games/new/", ""},
                                             {"games/new/readme.txt", "a new folder"},
                                             {"bin/notes.txt", "notes 1.2"}}));
    size_t clientStarts = ReadStarts(Program(L"Velbox.exe")).size();

    StartUpdater(archive);

    EXPECT_TRUE(client.WaitForExit()) << "the client was not ended";
    EXPECT_TRUE(player.WaitForExit()) << "the player was not ended";
    ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs));
    EXPECT_TRUE(ReadFileBytes(Program(L"Velbox.exe")) == newClient) << "newClient not in place";
    EXPECT_EQ(ReadFileBytes(m_folder / L"skins\\web\\top.png"), "top 1.2");
    EXPECT_EQ(ReadFileBytes(m_folder / L"games\\new\\readme.txt"), "a new folder");
    EXPECT_EQ(ReadFileBytes(m_folder / L"bin\\notes.txt"), "notes 1.2");
    EXPECT_FALSE(Exists(L"bin\\release.zip"));
    EXPECT_FALSE(Exists(L"bin\\VelpatchWork"));
    EXPECT_TRUE(KeysCleared());
    ExpectClientRestartedHidden(clientStarts);
}

TEST_F(UpdaterProcessTest, AnArgumentThatIsNotTheRecordedArchiveEndsAndInstallsNothing) {
    Process& client = StartStandIn(L"Velbox.exe");
    Process& player = StartStandIn(L"Velstage.exe");
    RecordArchive(MakeZip({{"skins/web/top.png", "top 1.2"}}));
    TreeSnapshot before = SnapshotTree(m_folder.Path(), {L"bin", L"Velbox.exe.starts"});
    size_t clientStarts = ReadStarts(Program(L"Velbox.exe")).size();

    StartUpdater(m_folder / L"bin\\other.zip");

    ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs));
    EXPECT_TRUE(client.IsRunning());
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(m_folder.Path(), {L"bin", L"Velbox.exe.starts"})), "");
    // As for every argument: the recorded archive is dropped, the keys are
    // cleared and the client is started (the running one takes it over).
    EXPECT_FALSE(Exists(L"bin\\release.zip"));
    EXPECT_TRUE(KeysCleared());
    ExpectClientRestartedHidden(clientStarts);
}

TEST_F(UpdaterProcessTest, ARecordedNameThatLeavesBinDeletesAndEndsNothing) {
    Process& player = StartStandIn(L"Velstage.exe");
    // "UName" pointing at the player, and the argument naming it the same way.
    RecordPendingUpdate(m_folder.ConfigIni(), L"..\\Velstage.exe", L"1.2.0.0");
    StartUpdater(m_folder / L"bin\\..\\Velstage.exe");

    ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs));
    EXPECT_TRUE(player.IsRunning());
    EXPECT_TRUE(Exists(L"Velstage.exe"));
    EXPECT_TRUE(KeysCleared());
    ExpectClientRestartedHidden(0);
}

TEST_F(UpdaterProcessTest, ASecondUpdaterDuringAnInstallationEndsWithoutTouchingAnything) {
    // Enough files that the installation is still at work when the second
    // updater has come and gone.
    const int kFiles = 800;
    // Under a loaded machine the installation of that many files is slow.
    const DWORD kInstallRunMs = 180000;
    std::vector<ZipItem> items = {{"Velbox.exe", StandInBytes("release 1.2")}, {"data/", ""}};
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        snprintf(name, sizeof name, "data/f%04d.txt", i);
        items.push_back({name, "new " + std::to_string(i)});
    }
    ::CreateDirectoryW(m_folder / L"data", nullptr);
    ASSERT_TRUE(WriteBytes(m_folder / L"data\\f0000.txt", "old 0"));
    CString archive = RecordArchive(MakeZip(items));
    StartStandIn(L"Velbox.exe");
    size_t clientStarts = ReadStarts(Program(L"Velbox.exe")).size();

    StartUpdater(archive);
    CString journal = GetInstallJournalPath(Dir());
    ASSERT_TRUE(
        WaitUntil([&] { return ::GetFileAttributesW(journal) != INVALID_FILE_ATTRIBUTES; }, kUpdaterRunMs));
    // As the client started again during the installation would start it.
    Process second = Process::Start(Program(L"Velpatch.exe"), archive);
    ASSERT_TRUE(second.WaitForExit(kUpdaterRunMs));
    EXPECT_TRUE(m_updater.IsRunning()) << "the second updater did not run during the installation";
    EXPECT_NE(::GetFileAttributesW(journal), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Exists(L"bin\\release.zip")) << "the second updater deleted the archive";

    ASSERT_TRUE(m_updater.WaitForExit(kInstallRunMs));
    EXPECT_TRUE(ReadFileBytes(Program(L"Velbox.exe")) == StandInBytes("release 1.2"))
        << "new client not in place";
    int wrong = 0;
    for (int i = 0; i < kFiles; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"data\\f%04d.txt", i);
        if (ReadFileBytes(m_folder / name) != "new " + std::to_string(i)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(Exists(L"bin\\release.zip"));
    EXPECT_FALSE(Exists(L"bin\\VelpatchWork"));
    EXPECT_TRUE(KeysCleared());
    // Restarted once, by the first updater only.
    ExpectClientRestartedHidden(clientStarts);
}

TEST_F(UpdaterProcessTest, ARecordedNameOfTheSystemsOwnFilesIsNeitherInstalledNorDeleted) {
    ASSERT_TRUE(WriteBytes(m_folder / L"bin\\clock.ini", "[clock]\r\ncount=1\r\n"));
    ASSERT_TRUE(WriteBytes(m_folder / L"bin\\Log.dat", "log lines"));
    const std::vector<std::wstring> keyFile = {L"bin\\Config.ini", L"Velbox.exe.starts"};
    TreeSnapshot before = SnapshotTree(m_folder.Path(), keyFile);
    for (const wchar_t* name : {L"Config.ini", L"clock.ini", L"Log.dat", L"config.INI", L"Config.ini."}) {
        RecordPendingUpdate(m_folder.ConfigIni(), name, L"1.2.0.0");
        StartUpdater(m_folder / L"bin\\" + name);
        ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs)) << Utf8(name);
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(m_folder.Path(), keyFile)), "") << Utf8(name);
        EXPECT_TRUE(KeysCleared()) << Utf8(name);
        wchar_t update[260] = {};
        ::GetPrivateProfileStringW(L"hosts", L"update", L"", update, 260, m_folder.ConfigIni());
        EXPECT_NE(update[0], L'\0') << "the settings file lost its hosts: " << Utf8(name);
    }
}

// An archive that holds the user's files in bin fails before any file of
// the release is put in place: every file of the folder stays as it was, but
// for what follows any failed installation (the archive deleted, the keys
// cleared, the error shown).
TEST_F(UpdaterProcessTest, AnArchiveHoldingTheUsersFilesInBinFailsBeforeAnythingIsPlaced) {
    const std::string reminders = "[clock]\r\ncount=1\r\n";
    ASSERT_TRUE(WriteBytes(m_folder / L"bin\\clock.ini", reminders));
    ASSERT_TRUE(WriteBytes(m_folder / L"bin\\clock.ini.bak", reminders));
    ::WritePrivateProfileStringW(L"main", L"num", L"7", m_folder.ConfigIni());
    wchar_t update[260] = {};
    ::GetPrivateProfileStringW(L"hosts", L"update", L"", update, 260, m_folder.ConfigIni());
    // Files that sort before the user's and after them: none may land.
    CString archive = RecordArchive(MakeZip({{"a-first.txt", "new"},
                                             {"bin/Cache/loading.html", "<html>1.2</html>"},
                                             {"bin/clock.ini", "[clock]\r\ncount=0\r\n"},
                                             {"bin/Config.ini", "[main]\r\nnum=1\r\n"},
                                             {"Velbox.exe", StandInBytes("release 1.2")}}));
    const std::vector<std::wstring> changing = {L"bin\\Config.ini", L"bin\\release.zip", L"Velbox.exe.starts"};
    TreeSnapshot before = SnapshotTree(m_folder.Path(), changing);

    StartUpdater(archive);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (box = FindMessageBox(m_updater.Id(), L"更新出错")) != nullptr || !m_updater.IsRunning(); },
        kUpdaterRunMs));
    EXPECT_NE(box, nullptr) << "the installation did not fail";
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(m_folder.Path(), changing)), "");
    EXPECT_FALSE(Exists(L"bin\\release.zip"));
    EXPECT_TRUE(KeysCleared());
    EXPECT_EQ(ReadMainKey(m_folder.ConfigIni(), L"num"), L"7");
    wchar_t updateAfter[260] = {};
    ::GetPrivateProfileStringW(L"hosts", L"update", L"", updateAfter, 260, m_folder.ConfigIni());
    EXPECT_STREQ(updateAfter, update);
    if (box) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs));
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(m_folder.Path(), changing)), "");
    ExpectClientRestartedHidden(0);
}

TEST_F(UpdaterProcessTest, WhatAKilledDownloadLeftIsRemovedAtTheNextStart) {
    ::WritePrivateProfileStringW(L"hosts", L"update", L"http://127.0.0.1:1", m_folder.ConfigIni());
    // As a download killed half-way leaves them: the shared helper's
    // temporary file in the download folder, and an earlier version's in bin.
    ::CreateDirectoryW(m_folder / L"bin\\VelpatchWork", nullptr);
    ::CreateDirectoryW(m_folder / L"bin\\VelpatchWork\\download", nullptr);
    ASSERT_TRUE(WriteBytes(m_folder / L"bin\\VelpatchWork\\download\\vel1A2B.tmp", std::string(100000, 'r')));
    ASSERT_TRUE(WriteBytes(m_folder / L"bin\\vpd3C.tmp", std::string(100000, 'r')));

    StartUpdater(L"update");
    // Done before the window exists.
    ASSERT_TRUE(WaitUntil([&] { return !TopLevelWindows(m_updater.Id()).empty(); }, kUpdaterRunMs));
    EXPECT_FALSE(Exists(L"bin\\VelpatchWork"));
    EXPECT_FALSE(Exists(L"bin\\vpd3C.tmp"));
    EXPECT_TRUE(Exists(L"bin\\Config.ini"));
}

TEST_F(UpdaterProcessTest, NoArgumentEndsAtOnceWithoutTouchingAnything) {
    Process& client = StartStandIn(L"Velbox.exe");
    RecordArchive(MakeZip({{"skins/web/top.png", "top 1.2"}}));
    for (const wchar_t* arguments : {L"", L"   "}) {
        StartUpdater(arguments);
        ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs)) << Utf8(arguments);
        EXPECT_TRUE(client.IsRunning());
        EXPECT_TRUE(Exists(L"bin\\release.zip"));
        EXPECT_FALSE(KeysCleared());
        EXPECT_EQ(ReadStarts(Program(L"Velbox.exe")).size(), 1u);
    }
}

TEST_F(UpdaterProcessTest, AFileThatCannotBeReplacedLeavesTheFolderAsItWasAndSaysSo) {
    Process& client = StartStandIn(L"Velbox.exe");
    CString archive = RecordArchive(MakeZip({{"Velbox.exe", StandInBytes("release 1.2")},
                                             {"games/", ""},
                                             {"games/new.txt", "new"},
                                             {"skins/web/top.png", "top 1.2"},
                                             {"Velstage.exe", "player 1.2"}}));
    const std::vector<std::wstring> changing = {L"bin", L"Velbox.exe.starts"};
    TreeSnapshot before = SnapshotTree(m_folder.Path(), changing);
    // Held open without sharing, as by a program that keeps it locked. It
    // comes last, so the client (running, moved aside), the picture and the
    // new folder must all be put back.
    UniqueHandle held(
        ::CreateFileW(Program(L"Velstage.exe"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    size_t clientStarts = ReadStarts(Program(L"Velbox.exe")).size();

    StartUpdater(archive);

    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(m_updater.Id(), L"更新出错")) != nullptr; },
                          kUpdaterRunMs));
    EXPECT_FALSE(client.IsRunning()) << "the recorded archive ends the client";
    std::vector<std::wstring> changingOrHeld = changing;
    changingOrHeld.push_back(L"Velstage.exe");
    TreeSnapshot beforeButHeld = before;
    beforeButHeld.erase(L"Velstage.exe");
    EXPECT_EQ(TreeDifferences(beforeButHeld, SnapshotTree(m_folder.Path(), changingOrHeld)), "");
    EXPECT_FALSE(Exists(L"bin\\release.zip"));
    EXPECT_TRUE(KeysCleared()) << "the client would start the updater again";
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs));
    held.Reset();
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(m_folder.Path(), changing)), "");
    ExpectClientRestartedHidden(clientStarts);
}

TEST_F(UpdaterProcessTest, ARunningAlarmClockAndTheUpdaterItselfAreReplaced) {
    Process& alarm = StartStandIn(L"Velalarm.exe");
    std::string newAlarm = StandInBytes("alarm 1.2");
    std::string newUpdater = ReadFileBytes(Program(L"Velpatch.exe")) + "updater 1.2";
    CString archive = RecordArchive(MakeZip({{"Velalarm.exe", newAlarm}, {"Velpatch.exe", newUpdater}}));

    StartUpdater(archive);
    ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs));
    EXPECT_TRUE(ReadFileBytes(Program(L"Velalarm.exe")) == newAlarm) << "newAlarm not in place";
    EXPECT_TRUE(ReadFileBytes(Program(L"Velpatch.exe")) == newUpdater) << "newUpdater not in place";
    // Nothing ends the alarm clock: it runs on from its moved-aside file.
    EXPECT_TRUE(alarm.IsRunning());
    EXPECT_TRUE(KeysCleared());
    ExpectClientRestartedHidden(0);

    // Once nothing runs from them, the next run removes the old files.
    alarm.Kill();
    StartUpdater(L"nothing-recorded");
    ASSERT_TRUE(m_updater.WaitForExit(kUpdaterRunMs));
    EXPECT_FALSE(Exists(L"bin\\VelpatchWork"));
    ExpectClientRestartedHidden(1);
}

TEST_F(UpdaterProcessTest, CheckModeInstallsANewerReleaseFromTheUpdateHost) {
    // The stand-in client is release 1.1.0.0; it does not run.
    PrivateHost host = OpenPrivateHost(L"update");
    ASSERT_NE(host.port, 0);
    ::WritePrivateProfileStringW(L"hosts", L"update", host.base, m_folder.ConfigIni());
    std::string newClient = StandInBytes("release 1.2");
    std::string archive = MakeZip({{"Velbox.exe", newClient}, {"skins/web/top.png", "top 1.2"}});
    CString scratch = m_folder / L"scratch.bin";
    ASSERT_TRUE(WriteBytes(scratch, archive));
    std::string md5 = Utf8(GetFileMd5(scratch));
    ::DeleteFileW(scratch);
    for (char& ch : md5) ch = static_cast<char>(toupper(ch));  // as some hosts write it
    AddPrivateRoute(
        host, "/brvqtd/start.ini",
        "[update]\r\nver=1.2.0.0\r\nlink=" + Utf8(host.base) + "/rel/Velbox_1.2.zip\r\nMd5=" + md5 + "\r\n");
    AddPrivateRoute(host, "/rel/Velbox_1.2.zip", archive);

    StartUpdater(L"update");
    ASSERT_TRUE(m_updater.WaitForExit(kCheckModeRunMs));
    EXPECT_EQ(CountPrivateRequests(host, "/brvqtd/start.ini"), 1);
    EXPECT_EQ(CountPrivateRequests(host, "/rel/Velbox_1.2.zip"), 1);
    EXPECT_TRUE(ReadFileBytes(Program(L"Velbox.exe")) == newClient) << "newClient not in place";
    EXPECT_EQ(ReadFileBytes(m_folder / L"skins\\web\\top.png"), "top 1.2");
    EXPECT_FALSE(Exists(L"bin\\Velbox_1.2.zip"));
    EXPECT_TRUE(KeysCleared());
    ExpectClientRestartedHidden(0);
}

TEST_F(UpdaterProcessTest, CheckModeWithAnUnreachableHostEndsQuietly) {
    ::WritePrivateProfileStringW(L"hosts", L"update", L"http://127.0.0.1:1", m_folder.ConfigIni());
    TreeSnapshot before = SnapshotTree(m_folder.Path());

    StartUpdater(L"update");
    bool everShown = false;
    WaitUntil(
        [&] {
            for (HWND hwnd : TopLevelWindows(m_updater.Id())) everShown |= ::IsWindowVisible(hwnd) != FALSE;
            return !m_updater.IsRunning();
        },
        kCheckModeRunMs);
    ASSERT_FALSE(m_updater.IsRunning());
    EXPECT_FALSE(everShown);
    EXPECT_TRUE(ReadStarts(Program(L"Velbox.exe")).empty()) << "the client must not be started";
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(m_folder.Path())), "");
}

// An update host that takes the manifest's request and then sends its
// headers a line a second (they would take ten minutes, and no receive
// time-out trips): check mode ends within its wait and the manifest's whole
// limit (plus one receive time-out for a body's reader under way, and a
// loaded machine's slack) while the host still trickles, starts nothing,
// releases the one-updater lock and leaves the folder as it was.
TEST_F(UpdaterProcessTest, CheckModeAgainstAHostThatTricklesTheManifestsHeadersEndsQuietly) {
    CheckAgainstAStallingManifest(&AddPrivateSlowHeadRoute);
}

// The same inside the manifest's body: its first chunk line never ends.
TEST_F(UpdaterProcessTest, CheckModeAgainstAHostThatTricklesAChunkLineOfTheManifestEndsQuietly) {
    CheckAgainstAStallingManifest(&AddPrivateSlowChunkRoute);
}

// Check mode against manifests whose link is named after one of the user's
// files in bin, each in a program folder of its own (the updaters run side
// by side: each waits before it asks): the link is refused, nothing is
// downloaded, recorded or installed, and every file stays as it was.
TEST(UpdaterCheckMode, ALinkNamedAfterAFileOfTheUsersIsRefused) {
    const char* const names[] = {
        "Config.ini",         "config.INI.",   "clock.ini",          "CLOCK.INI.BAK",
        "clock.ini.bak",      "clock.ini.bak2.", "Clock.ini.New",    "clock.ini.bak.new.",
        "CLOCK.INI.BAK2.NEW", "Log.dat.",       "velpatchwork",
    };
    struct Check {
        std::unique_ptr<ProgramFolder> folder = std::make_unique<ProgramFolder>();
        PrivateHost host;
        std::string path;
        TreeSnapshot before;
        Process updater;
    };
    std::vector<Check> checks(std::size(names));
    const std::string reminders = "[clock]\r\ncount=1\r\n";
    for (size_t i = 0; i < checks.size(); ++i) {
        Check& check = checks[i];
        SCOPED_TRACE(names[i]);
        const ProgramFolder& folder = *check.folder;
        // The stand-in client is release 1.1.0.0: 1.2.0.0 would be installed.
        ASSERT_TRUE(::CopyFileW(StandInProgram(), folder / L"Velbox.exe", FALSE));
        for (const wchar_t* file : {L"bin\\clock.ini", L"bin\\clock.ini.bak", L"bin\\clock.ini.bak2",
                                    L"bin\\clock.ini.new", L"bin\\clock.ini.bak.new", L"bin\\clock.ini.bak2.new",
                                    L"bin\\Log.dat"}) {
            ASSERT_TRUE(WriteBytes(folder / file, reminders));
        }
        check.host = OpenPrivateHost(L"update");
        ASSERT_NE(check.host.port, 0);
        ::WritePrivateProfileStringW(L"hosts", L"update", check.host.base, folder.ConfigIni());
        // A whole release whose digest is right: only the name can stop it.
        const std::string archive = MakeZip({{"a-first.txt", "new"}});
        CString scratch = folder / L"scratch.bin";
        ASSERT_TRUE(WriteBytes(scratch, archive));
        const std::string md5 = Utf8(GetFileMd5(scratch));
        ::DeleteFileW(scratch);
        check.path = std::string("/own/") + names[i];
        AddPrivateRoute(check.host, check.path, archive);
        AddPrivateRoute(check.host, "/brvqtd/start.ini",
                        "[update]\r\nver=1.2.0.0\r\nlink=" + Utf8(check.host.base) + check.path + "\r\nMd5=" + md5 +
                            "\r\n");
        check.before = SnapshotTree(folder.Path());
    }
    for (Check& check : checks) {
        check.updater = Process::Start(*check.folder / L"Velpatch.exe", L"update");
        ASSERT_TRUE(check.updater.IsValid());
    }
    for (size_t i = 0; i < checks.size(); ++i) {
        Check& check = checks[i];
        SCOPED_TRACE(names[i]);
        const CString dir = check.folder->Path() + L"\\";
        EXPECT_TRUE(check.updater.WaitForExit(kCheckModeRunMs + 60000));
        EXPECT_EQ(CountPrivateRequests(check.host, "/brvqtd/start.ini"), 1);
        EXPECT_EQ(CountPrivateRequests(check.host, check.path), 0);
        EXPECT_EQ(TreeDifferences(check.before, SnapshotTree(check.folder->Path())), "");
        EXPECT_TRUE(ReadPendingUpdate(check.folder->ConfigIni()).archiveName.IsEmpty());
        check.updater.Kill();
        EndOurProgram(dir, L"Velbox.exe", 10000);
    }
}

TEST(ProcessControl, EndsOnlyTheProgramOfItsOwnFolder) {
    ProgramFolder ours, theirs;
    std::deque<Process> running;
    for (const ProgramFolder* folder : {&ours, &theirs}) {
        for (const wchar_t* name : {L"Velstage.exe", L"Velbox.exe"}) {
            CString path = *folder / name;
            ASSERT_TRUE(::CopyFileW(StandInProgram(), path, FALSE));
            running.push_back(Process::Start(path));
            ASSERT_TRUE(WaitUntil([&] { return !ReadStarts(path).empty(); }));
        }
    }
    CString ourDir = ours.Path() + L"\\";
    EXPECT_TRUE(IsOurProgramRunning(ourDir, L"Velstage.exe"));
    EXPECT_FALSE(IsOurProgramRunning(ourDir, L"Velalarm.exe"));

    bool allExited = false;
    EXPECT_EQ(EndOurProgram(ourDir, L"velstage.exe", 10000, &allExited), 1);
    EXPECT_TRUE(allExited);
    // Ended and gone by the time the call returns.
    EXPECT_FALSE(running[0].IsRunning());
    EXPECT_TRUE(running[1].IsRunning()) << "another program of our folder";
    EXPECT_TRUE(running[2].IsRunning()) << "the same program of another folder";
    EXPECT_TRUE(running[3].IsRunning());
    EXPECT_FALSE(IsOurProgramRunning(ourDir, L"Velstage.exe"));
    EXPECT_EQ(EndOurProgram(ourDir, L"Velstage.exe", 10000), 0);
}

TEST(UpdaterProgramFolder, InstallsInAFolderTheAnsiCodePageCannotSpell) {
    const wchar_t kName[] = L"更新ŝ한";
    bool lossy = false;
    WideToNarrow(kName, &lossy, '?');
    ASSERT_TRUE(lossy);
    TestFolder root(L"ansi");
    CString dir = root / kName + L"\\";
    ASSERT_TRUE(::CreateDirectoryW(root / kName, nullptr));
    ASSERT_TRUE(::CreateDirectoryW(dir + L"bin", nullptr));
    ASSERT_TRUE(::CopyFileW(DistFolder() + L"\\Velpatch.exe", dir + L"Velpatch.exe", FALSE));
    ASSERT_TRUE(::CopyFileW(StandInProgram(), dir + L"Velbox.exe", FALSE));
    Process client = Process::Start(dir + L"Velbox.exe");
    ASSERT_TRUE(WaitUntil([&] { return ReadStarts(dir + L"Velbox.exe").size() == 1; }));
    std::string newClient = ReadFileBytes(StandInProgram()) + "release 1.2";
    // The folder is what the ANSI code page cannot spell; the archive's name
    // goes through the settings file, which is kept in that code page.
    CString archive = dir + L"bin\\release.zip";
    ASSERT_TRUE(WriteBytes(archive, MakeZip({{"Velbox.exe", newClient}, {"数据ŝ/한.txt", "named"}})));
    RecordPendingUpdate(dir + L"bin\\Config.ini", L"release.zip", L"1.2.0.0");

    Process updater = Process::Start(dir + L"Velpatch.exe", archive);
    ASSERT_TRUE(updater.WaitForExit(kUpdaterRunMs));
    EXPECT_TRUE(client.WaitForExit());
    EXPECT_TRUE(ReadFileBytes(dir + L"Velbox.exe") == newClient) << "newClient not in place";
    EXPECT_EQ(ReadFileBytes(dir + L"数据ŝ\\한.txt"), "named");
    EXPECT_EQ(::GetFileAttributesW(archive), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(WaitUntil([&] { return ReadStarts(dir + L"Velbox.exe").size() == 2; }));
    EndOurProgram(dir, L"Velbox.exe", 10000);
}
