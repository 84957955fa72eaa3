// The client's state and seams, the main window's skin table and its tray
// icon's retries, without a window.

#include <gtest/gtest.h>

#include <set>
#include <string>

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

TEST(ClientSeams, IdentitySeamsFillWithTheMachinesAndReachThePortalAsSet) {
    ClientSeams seams;
    seams.macAddress = [] { return CString(L"00-1A-2B-3C-4D-5E"); };
    seams.FillGapsWithReal();
    ASSERT_TRUE(seams.boardSerial && seams.diskSerial && seams.appDataFolder);
    EXPECT_FALSE(seams.appDataFolder().IsEmpty());
    MachineIdentity identity = seams.Identity();
    EXPECT_EQ(identity.macAddress(), L"00-1A-2B-3C-4D-5E");
    // The serials are the machine's own readers (which RealIdentity runs for
    // real); reading them here would only query WMI a second time.
    using SerialReader = BOOL (*)(CString&);
    ASSERT_NE(identity.boardSerial.target<SerialReader>(), nullptr);
    ASSERT_NE(identity.diskSerial.target<SerialReader>(), nullptr);
    EXPECT_EQ(*identity.boardSerial.target<SerialReader>(), &GetBoardSerial);
    EXPECT_EQ(*identity.diskSerial.target<SerialReader>(), &GetDiskSerial);
}
