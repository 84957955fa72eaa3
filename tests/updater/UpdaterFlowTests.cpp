// The window's own flow, driven in this process with its seams observed:
// an installation behind the progress window, and check mode's question
// when the client runs.

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "shell/common/PendingUpdate.h"
#include "tests/support/Harness.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "shell/common/FileDigest.h"
#include "updater/MainWnd.h"
#include "updater/ProcessControl.h"

using namespace harness;
using namespace updater_test;

namespace {

// Drives a real CMainWnd on the test's own thread. The seams replace what would need a user or
// start a program: the error box and the start of the client are only noted, the question gets a
// fixed answer. A test makes the window, starts a mode and pumps messages until the window closes;
// then it reads the counters and the folder.
class UpdaterFlowTest : public testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* name : {L"Velbox.exe", L"Velstage.exe", L"Velalarm.exe"}) {
            ASSERT_TRUE(::CopyFileW(StandInProgram(), m_folder / name, FALSE));
        }
    }
    // The window goes first, since its seams point into this fixture. Then whatever still runs
    // from the folder is ended, because Windows does not delete the file of a running program.
    void TearDown() override {
        m_wnd.reset();
        for (const wchar_t* name : {L"Velbox.exe", L"Velstage.exe", L"Velalarm.exe"}) {
            EndOurProgram(Dir(), name, 10000);
        }
    }

    CString Dir() const { return m_folder.Path() + L"\\"; }

    // Builds the window with the given answer and online state. Called again in the same test, it
    // replaces the previous window.
    void MakeWindow(bool answerToQuestion, bool online = true) {
        UpdaterSeams seams;
        // Captured by value: the parameter is gone when the window calls this later.
        seams.isOnline = [online] { return online; };
        seams.showUpdateError = [this](HWND) { ++m_errorsShown; };
        seams.confirmCloseClient = [this, answerToQuestion] {
            ++m_questionsAsked;
            return answerToQuestion;
        };
        // Notes the path and starts no process, so the tests can count restarts.
        seams.startClient = [this](const CString& program) { m_clientStarts.push_back(program); };
        m_wnd = std::make_unique<CMainWnd>(seams, Dir());
        ASSERT_TRUE(m_wnd->IsWindow());
    }

    // Runs the window's messages until it has closed, one at a time, noting
    // the progress the window holds after each.
    bool RunUntilClosed(std::set<int>* progressSeen = nullptr) {
        LARGE_INTEGER frequency, start, now;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&start);
        // Ends when the window is gone, not at WM_QUIT, so a quit message left over from one
        // window does not stop the run for the next.
        while (m_wnd->IsWindow()) {
            ::QueryPerformanceCounter(&now);
            // Multiplied before the division to keep milliseconds: 5,000,000 ticks at 10,000,000
            // per second give 500, the other order gives 0. After 30 seconds the run is given up,
            // so a window that never closes fails the test instead of hanging it.
            if ((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart > 30000) return false;
            MSG msg;
            // PeekMessageW returns at once when the queue is empty; the wait below then lasts at
            // most 20 ms, so the time limit is looked at even when no message comes.
            if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            } else {
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
            // Asked again because the message just dispatched may have closed the window.
            if (progressSeen && m_wnd->IsWindow()) progressSeen->insert(m_wnd->GetProgressCurrent());
        }
        return true;
    }

    ProgramFolder m_folder;
    // Members are destroyed in reverse order, so the counters and the list below would go before
    // the window that writes to them; TearDown therefore resets it explicitly.
    std::unique_ptr<CMainWnd> m_wnd;
    int m_errorsShown = 0;
    int m_questionsAsked = 0;
    // The full path of each program the window asked to start, in order.
    std::vector<CString> m_clientStarts;
};

}  // namespace

TEST_F(UpdaterFlowTest, AnInstallationCountsEveryEntryBehindTheWindow) {
    // Enough entries that unpacking takes a good part of a second.
    constexpr int kEntries = 1000;
    // The folder entry counts as well: with g1.txt to g999.txt it makes the 1000 entries the
    // progress must reach.
    std::vector<ZipItem> items = {{"games/", ""}};
    for (int i = 1; i < kEntries; ++i)
        items.push_back({"games/g" + std::to_string(i) + ".txt", std::to_string(i)});
    CString archive = m_folder / L"bin\\release.zip";
    ASSERT_TRUE(WriteBytes(archive, MakeZip(items)));
    // Records the archive as a finished check would, so that the test can see the installation
    // clear it.
    RecordPendingUpdate(m_folder.ConfigIni(), L"release.zip", L"1.2.0.0");
    MakeWindow(true);

    // Returns before the unpacking is done; the rest happens while RunUntilClosed handles
    // messages.
    m_wnd->StartInstall(archive);
    EXPECT_TRUE(m_wnd->IsWindowVisible());
    std::set<int> progressSeen;
    ASSERT_TRUE(RunUntilClosed(&progressSeen));

    // Read after the window has closed: the CMainWnd object outlives its window and keeps the last
    // numbers.
    EXPECT_EQ(m_wnd->GetProgressTotal(), kEntries);
    EXPECT_EQ(m_wnd->GetProgressCurrent(), kEntries) << "the bar ends full";
    // The window followed the unpacking while it ran, not only at its end.
    progressSeen.erase(0);
    // With 0 and 1000 taken out, only values from the middle of the unpacking remain.
    progressSeen.erase(kEntries);
    EXPECT_FALSE(progressSeen.empty());
    EXPECT_EQ(m_errorsShown, 0);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(m_clientStarts.size(), 1u);
    EXPECT_EQ(m_clientStarts[0], Dir() + L"Velbox.exe");
    EXPECT_EQ(ReadFileBytes(m_folder / L"games\\g999.txt"), "999");
    EXPECT_TRUE(ReadPendingUpdate(m_folder.ConfigIni()).archiveName.IsEmpty());
    EXPECT_EQ(::GetFileAttributesW(archive), INVALID_FILE_ATTRIBUTES);
}

TEST_F(UpdaterFlowTest, CheckModeAsksBeforeEndingTheRunningClient) {
    // Cancel has to come first: its round expects no readme.txt, and the OK round unpacks one into
    // the same folder.
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "answered OK" : "answered Cancel");
        CString client = m_folder / L"Velbox.exe";
        ASSERT_TRUE(::CopyFileW(StandInProgram(), client, FALSE));
        std::deque<Process> running;
        running.push_back(Process::Start(client));
        // The client must be seen running before the check starts, otherwise there would be no
        // reason to ask.
        ASSERT_TRUE(WaitUntil([&] { return IsOurProgramRunning(Dir(), L"Velbox.exe"); }));

        PrivateHost host = OpenPrivateHost(L"update");
        ASSERT_NE(host.port, 0);
        ::WritePrivateProfileStringW(L"hosts", L"update", host.base, m_folder.ConfigIni());
        std::string archive = MakeZip({{"readme.txt", "release 1.2"}});
        CString scratch = m_folder / L"scratch.bin";
        ASSERT_TRUE(WriteBytes(scratch, archive));
        std::string md5 = Utf8(GetFileMd5(scratch));
        ::DeleteFileW(scratch);
        AddPrivateRoute(
            host, "/brvqtd/start.ini",
            "[update]\r\nver=1.2.0.0\r\nlink=" + Utf8(host.base) + "/r/rel.zip\r\nMd5=" + md5 + "\r\n");
        AddPrivateRoute(host, "/r/rel.zip", archive);
        // Both rounds share one fixture, so what the previous round noted is cleared here.
        m_clientStarts.clear();
        m_questionsAsked = 0;
        MakeWindow(answer);

        m_wnd->StartUpdateCheck(L"update");
        EXPECT_FALSE(m_wnd->IsWindowVisible());
        // What the 10-second timer does, now.
        m_wnd->SendMessage(WM_TIMER, CMainWnd::IDT_UPDATE_CHECK);
        ASSERT_TRUE(RunUntilClosed());

        EXPECT_EQ(m_questionsAsked, 1);
        PendingUpdate pending = ReadPendingUpdate(m_folder.ConfigIni());
        // After Cancel the verified archive and its record both stay, since a later installation
        // needs the two together.
        if (!answer) {
            // The update waits for the client's next start; nothing is restarted.
            EXPECT_TRUE(running[0].IsRunning());
            EXPECT_EQ(pending.archiveName, L"rel.zip");
            EXPECT_NE(::GetFileAttributesW(m_folder / L"bin\\rel.zip"), INVALID_FILE_ATTRIBUTES);
            EXPECT_TRUE(m_clientStarts.empty());
            EXPECT_EQ(::GetFileAttributesW(m_folder / L"readme.txt"), INVALID_FILE_ATTRIBUTES);
        } else {
            EXPECT_TRUE(running[0].WaitForExit());
            EXPECT_EQ(ReadFileBytes(m_folder / L"readme.txt"), "release 1.2");
            EXPECT_TRUE(pending.archiveName.IsEmpty());
            // The client was ended for the installation, so it is started again, exactly once.
            EXPECT_EQ(m_clientStarts.size(), 1u);
        }
        // Dropped before the next round copies over Velbox.exe, which Windows refuses while a
        // process runs from that file.
        running.clear();
    }
}

TEST_F(UpdaterFlowTest, CheckModeOfflineClosesWithoutAnything) {
    MakeWindow(true, false);
    m_wnd->StartUpdateCheck(L"update");
    // No WM_TIMER is sent here: offline, the window has to close without the check being run.
    ASSERT_TRUE(RunUntilClosed());
    EXPECT_EQ(m_questionsAsked, 0);
    EXPECT_EQ(m_errorsShown, 0);
    EXPECT_TRUE(m_clientStarts.empty());
}

TEST_F(UpdaterFlowTest, CheckModeWithAWrongDigestSaysSoAndInstallsNothing) {
    PrivateHost host = OpenPrivateHost(L"update");
    ASSERT_NE(host.port, 0);
    ::WritePrivateProfileStringW(L"hosts", L"update", host.base, m_folder.ConfigIni());
    AddPrivateRoute(host, "/brvqtd/start.ini",
                    "[update]\r\nver=1.2.0.0\r\nlink=" + Utf8(host.base) +
                        "/r/rel.zip\r\nMd5=00000000000000000000000000000000\r\n");
    // The archive itself is served whole, so the failure comes from the digest and not from the
    // transfer.
    AddPrivateRoute(host, "/r/rel.zip", MakeZip({{"readme.txt", "release 1.2"}}));
    MakeWindow(true);

    m_wnd->StartUpdateCheck(L"update");
    m_wnd->SendMessage(WM_TIMER, CMainWnd::IDT_UPDATE_CHECK);
    ASSERT_TRUE(RunUntilClosed());

    // A failed verification is reported once, unlike the offline case, which closes silently.
    EXPECT_EQ(m_errorsShown, 1);
    EXPECT_TRUE(m_clientStarts.empty()) << "check mode never starts the client";
    EXPECT_EQ(::GetFileAttributesW(m_folder / L"bin\\rel.zip"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW(m_folder / L"readme.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(ReadPendingUpdate(m_folder.ConfigIni()).archiveName.IsEmpty());
}
