// The client's state and seams, the main window's skin table and its tray
// icon's retries, without a window.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/Seam.h"
#include "shell/app/RealSeams.h"
#include "shell/mainwnd/MainWnd.h"
#include "shell/host/ClientSeams.h"
#include "shell/host/ClientState.h"
#include "shell/host/MainSkin.h"
#include "shell/tray/TrayIcon.h"
#include "shell/common/IniFile.h"

TEST(MainSkin, TwentyEightPicturesOneFileEachInLoadingOrder) {
    std::set<std::wstring> names;
    for (int index = 0; index < kSkinImageCount; ++index) {
        const wchar_t* name = SkinFileName(static_cast<SkinImage>(index));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(names.insert(name).second) << "twice: " << static_cast<int>(index);
    }
    EXPECT_EQ(names.size(), 28u);
    EXPECT_STREQ(SkinFileName(SkinImage::kTop), L"top.png");
    EXPECT_STREQ(SkinFileName(SkinImage::kTabClose), L"closet.png");
    EXPECT_STREQ(SkinFileName(SkinImage::kFirstTip), L"firstfip.png");
    EXPECT_STREQ(SkinFileName(SkinImage::kMaxNormal), L"maxnomal.png");
    EXPECT_STREQ(SkinFileName(SkinImage::kTitleBg), L"tit-bg.png");
    EXPECT_STREQ(SkinFileName(SkinImage::kTitleBar), L"titlebar.png");
    EXPECT_STREQ(SkinFileName(SkinImage::kCount), L"");
}

TEST(MainSkin, MissingFilesLeaveEmptySlots) {
    CMainSkin skin;
    skin.LoadImages(L"C:\\no such folder\\");
    for (int index = 0; index < kSkinImageCount; ++index) {
        EXPECT_EQ(skin.Image(static_cast<SkinImage>(index)), nullptr) << index;
    }
}

TEST(ClientState, NetworkCheckKeepsItsAnswerForReaders) {
    bool alive = false;
    ClientState state([&] { return alive; });
    IOnlineState& online = state;
    EXPECT_FALSE(online.IsOnline());
    alive = true;
    EXPECT_TRUE(online.CheckNetwork());
    EXPECT_TRUE(online.IsOnline());
    alive = false;
    // Reading does not check again.
    EXPECT_TRUE(online.IsOnline());
    EXPECT_FALSE(online.CheckNetwork());
    EXPECT_FALSE(online.IsOnline());
    // Without a check the client counts as online.
    ClientState unchecked{ClientState::AliveCheck()};
    EXPECT_TRUE(unchecked.CheckNetwork());
}

TEST(ClientState, PathsSettingsAndTheLaunchCounter) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const CString appDir = CString(temp) + L"vel_clientstate_" +
                           CString(std::to_wstring(::GetCurrentProcessId()).c_str()) + L"\\";
    ::CreateDirectoryW(appDir, nullptr);
    ::CreateDirectoryW(appDir + L"bin", nullptr);

    ClientState state;
    state.SetProgramPaths(appDir, appDir + L"Velbox.exe");
    EXPECT_EQ(state.SkinDir(), appDir + L"skins\\web\\");
    EXPECT_EQ(state.IniPath(), appDir + L"bin\\Config.ini");
    CIniFile ini(state.IniPath());
    ini.WriteInt(L"num", 4);
    ini.WriteInt(L"CloseType", 1);
    ini.WriteString(L"uid", L"channel");
    state.LoadSettings();
    EXPECT_EQ(state.Num(), 4);
    EXPECT_EQ(state.CloseType(), 1);
    EXPECT_EQ(state.Uid(), L"channel");
    EXPECT_TRUE(state.TipPc());
    EXPECT_TRUE(state.AutoLogin());

    state.CountLaunch();
    EXPECT_EQ(state.Num(), 5);
    EXPECT_EQ(ini.ReadInt(L"num", 0), 5);

    state.SetCloseType(0);
    state.SetAutoStart(true);
    state.SaveCloseSettings();
    EXPECT_EQ(ini.ReadInt(L"CloseType", -1), 0);
    EXPECT_EQ(ini.ReadInt(L"AutoStart", -1), 1);

    ::DeleteFileW(state.IniPath());
    ::RemoveDirectoryW(appDir + L"bin");
    ::RemoveDirectoryW(appDir);
}

// A tray that is not there yet at log-on: each timer tick tries once more,
// until the shell takes the icon or the tries are used up.
TEST(TrayIcon, RefusedAddsAreRetriedUpToTheLimit) {
    struct Case {
        int refusals;     // adds the shell refuses before it takes one
        int retriesDone;  // RetryAdd calls until it says to stop
        bool shown;
    } cases[] = {
        {0, 0, true},
        {1, 1, true},
        {5, 5, true},
        {kTrayRetryLimit, kTrayRetryLimit, true},
        {kTrayRetryLimit + 1, kTrayRetryLimit, false},
        {1000, kTrayRetryLimit, false},
    };
    for (const Case& c : cases) {
        int refusals = c.refusals;
        int adds = 0;
        CTrayIcon tray([&](DWORD message, NOTIFYICONDATAW&) {
            if (message != NIM_ADD) return true;
            ++adds;
            return refusals-- <= 0;
        });
        const bool first = tray.Notify(NIM_ADD, true, nullptr, nullptr);
        EXPECT_EQ(first, c.refusals == 0) << c.refusals;
        int retries = 0;
        if (!first) {
            while (!tray.RetryAdd() && retries < 10 * kTrayRetryLimit) ++retries;
            ++retries;
        }
        EXPECT_EQ(retries, c.retriesDone) << c.refusals;
        EXPECT_EQ(tray.IsShown(), c.shown) << c.refusals;
        EXPECT_EQ(adds, 1 + c.retriesDone) << c.refusals;
        // Once shown or given up, a further tick adds nothing.
        EXPECT_TRUE(tray.RetryAdd() || !c.shown);
        if (c.shown) {
            EXPECT_EQ(adds, 1 + c.retriesDone);
        }

        // Removed, the icon is no longer shown; a new series starts from zero.
        tray.Remove();
        EXPECT_FALSE(tray.IsShown());
    }
}

// A test that leaves a seam unset, which acts outside the process, ends
// where it reaches it, naming the seam, and nothing acts on the machine.
TEST(ClientSeams, AnOutsideSeamLeftUnsetEndsTheTestNamingIt) {
    ClientSeams client;
    EXPECT_DEATH(client.shellOpen(L"http://127.0.0.1/", CString(), CString(), SW_SHOW),
                 "seam not given: ClientSeams::shellOpen");
    EXPECT_DEATH(client.startPlayer(L"player.exe", CString()), "seam not given: ClientSeams::startPlayer");
    EXPECT_DEATH(client.messageBox(nullptr, L"text", L"caption", MB_OK), "seam not given: ClientSeams::messageBox");
    CaptureSeams capture;
    EXPECT_DEATH(capture.savePrompt(nullptr, L"name.png"), "seam not given: CaptureSeams::savePrompt");
    SessionSeams session;
    EXPECT_DEATH(session.fetch(L"http://127.0.0.1/api"), "seam not given: SessionSeams::fetch");
    EXPECT_DEATH(session.identity.macAddress(), "seam not given: MachineIdentity::macAddress");

    // Through a component: the update check given only its MAC address
    // reaches for the network check first.
    UpdateCheckSeams update;
    update.macAddress = [] { return CString(L"00-1A-2B-3C-4D-5E"); };
    UpdateCheckSettings settings;
    settings.delayMs = 0;
    EXPECT_DEATH(RunUpdateCheck(settings, update), "seam not given: UpdateCheckSeams::isNetworkAlive");
}

TEST(ClientSeams, PureSeamsKeepTheSystemsOwnByDefault) {
    ClientSeams client;
    EXPECT_TRUE(SeamGiven(client.pageScript));
    EXPECT_TRUE(SeamGiven(client.pageLocation));
    EXPECT_GT(client.unixTime(), 1500000000);
    EXPECT_FALSE(SeamGiven(client.shellOpen));
    CaptureSeams capture;
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    EXPECT_EQ(capture.localTime().wYear, now.wYear);
    SessionSeams session;
    EXPECT_TRUE(SeamGiven(session.tickCount));
    EXPECT_TRUE(SeamGiven(session.unixTime));
}

namespace {

// The completeness check: no seam's stand-in is alive. Run with only the
// application object's seams alive, it names every seam of every struct
// that the application object left to its stand-in, one added later too:
// there is no list of the seams to keep.
::testing::AssertionResult NoSeamLeftToItsStandIn() {
    const std::vector<std::string> left = SeamStandInsAlive();
    if (left.empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << "left to its stand-in:";
    for (const std::string& name : left) failure << " " << name;
    return failure;
}

// The windows a frame makes for it are no seams; the frame is never created
// here, so it asks for none.
class NoClientWindows : public IClientWindows {
public:
    HWND CreateWebTab(IClientHost&, const WebTabRequest&) override { return nullptr; }
    void ShowPortalDialog(IClientHost&, PortalDialog, const CString&) override {}
};

// The stand-ins alive while only the given frame is: the frame holds its
// seams as members and each component it makes later takes its own from
// them, so a stand-in kept anywhere in the frame is named here.
::testing::AssertionResult NoSeamLeftInTheFrame(const std::function<std::unique_ptr<CMainWnd>()>& makeFrame) {
    if (!SeamStandInsAlive().empty()) return ::testing::AssertionFailure() << "stand-ins alive before the frame";
    const std::unique_ptr<CMainWnd> frame = makeFrame();
    return NoSeamLeftToItsStandIn();
}

}  // namespace

// The application object gives every outside seam of every component its
// real function: none is left to end the client. The frame is made as the
// application object makes it, its window not created (creating it with
// the real seams would reach the registry, the tray and the network).
TEST(ClientSeams, TheApplicationObjectGivesEverySeamItsRealFunction) {
    ASSERT_TRUE(NoSeamLeftToItsStandIn()) << "before the application object's seams were made";
    {
        const MainWndSeams real = RealClientSeams();
        EXPECT_TRUE(NoSeamLeftToItsStandIn());
        // The identity is the machine's own readers (which their own tests run
        // for real); reading them here would only query WMI a second time.
        using SerialReader = BOOL (*)(CString&);
        ASSERT_NE(real.session.identity.boardSerial.target<SerialReader>(), nullptr);
        EXPECT_EQ(*real.session.identity.boardSerial.target<SerialReader>(), &GetBoardSerial);
        EXPECT_EQ(*real.session.identity.diskSerial.target<SerialReader>(), &GetDiskSerial);
    }
    NoClientWindows windows;
    EXPECT_TRUE(NoSeamLeftInTheFrame([&] { return MakeClientFrame(windows); }));
}

namespace {

// A frame that keeps a seam struct of its own beside those it is given and
// never fills it.
class FrameWithAnUnfilledSeam : public CMainWnd {
public:
    using CMainWnd::CMainWnd;

private:
    CaptureSeams m_unfilled;
};

// A frame whose constructor does not hand on one of the structs it is given.
class FrameThatDropsAStruct : public CMainWnd {
public:
    FrameThatDropsAStruct(IClientWindows& windows, MainWndSeams seams) : CMainWnd(windows, Dropped(std::move(seams))) {}

private:
    static MainWndSeams Dropped(MainWndSeams seams) {
        seams.updateCheck = UpdateCheckSeams();
        return seams;
    }
};

}  // namespace

// The frame's check fails on a frame built from the real seams that keeps a
// stand-in outside the struct the application object builds, naming it: a
// member seam never filled, and a struct the constructor does not hand on.
TEST(ClientSeams, TheFramesCheckNamesASeamTheFrameLeavesToItsStandIn) {
    NoClientWindows windows;
    struct Row {
        const char* named;
        std::function<std::unique_ptr<CMainWnd>()> makeFrame;
    };
    const Row rows[] = {
        {"CaptureSeams::messageBox CaptureSeams::savePrompt",
         [&] { return std::make_unique<FrameWithAnUnfilledSeam>(windows, RealClientSeams()); }},
        {"UpdateCheckSeams::isNetworkAlive UpdateCheckSeams::macAddress",
         [&] { return std::make_unique<FrameThatDropsAStruct>(windows, RealClientSeams()); }},
    };
    for (const Row& row : rows) {
        const ::testing::AssertionResult check = NoSeamLeftInTheFrame(row.makeFrame);
        EXPECT_FALSE(check) << row.named;
        EXPECT_EQ(std::string(check.message()), std::string("left to its stand-in: ") + row.named);
    }
    EXPECT_TRUE(NoSeamLeftToItsStandIn());
}

// The completeness check fails on the real seams with one put back to its stand-in
// (the one its struct starts with), naming that seam and no other: one
// seam of each struct, and a whole struct left as it starts.
TEST(ClientSeams, TheCompletenessCheckNamesASeamPutBackToItsStandIn) {
    struct PutBack {
        const char* named;
        void (*putBack)(MainWndSeams& seams);
    };
    const PutBack rows[] = {
        {"ClientSeams::shellOpen", [](MainWndSeams& seams) { seams.client.shellOpen = ClientSeams().shellOpen; }},
        {"ClientSeams::removeRunValues",
         [](MainWndSeams& seams) { seams.client.removeRunValues = ClientSeams().removeRunValues; }},
        {"CaptureSeams::messageBox",
         [](MainWndSeams& seams) { seams.capture.messageBox = CaptureSeams().messageBox; }},
        {"MachineIdentity::diskSerial",
         [](MainWndSeams& seams) { seams.session.identity.diskSerial = MachineIdentity().diskSerial; }},
        {"SessionSeams::fetch", [](MainWndSeams& seams) { seams.session.fetch = SessionSeams().fetch; }},
        {"UpdateCheckSeams::macAddress",
         [](MainWndSeams& seams) { seams.updateCheck.macAddress = UpdateCheckSeams().macAddress; }},
        {"CaptureSeams::messageBox CaptureSeams::savePrompt",
         [](MainWndSeams& seams) { seams.capture = CaptureSeams(); }},
    };
    for (const PutBack& row : rows) {
        ASSERT_TRUE(NoSeamLeftToItsStandIn()) << row.named;
        MainWndSeams seams = RealClientSeams();
        row.putBack(seams);
        // Handed on as the frame hands them, copied.
        const MainWndSeams handedOn = seams;
        const ::testing::AssertionResult check = NoSeamLeftToItsStandIn();
        EXPECT_FALSE(check) << row.named;
        EXPECT_EQ(std::string(check.message()), std::string("left to its stand-in: ") + row.named);
    }
    EXPECT_TRUE(NoSeamLeftToItsStandIn());
}
