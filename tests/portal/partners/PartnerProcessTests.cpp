// The client program's Marlo button against the loopback update host: a
// real click downloads the partner box, unpacks it into the program folder,
// links it on the desktop and starts it (the stand-in plays "Marlo.exe" and
// records its start); a second click starts it without a download.

#include <gtest/gtest.h>

#include "shell/host/MainWndLayout.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Md5.h"
#include "shell/common/Shortcut.h"
#include "shell/host/resource.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/Utf8.h"
#include "tests/support/XInput.h"
#include "tests/updater/UpdaterTestSupport.h"

using namespace harness;

namespace {

void RemoveMarloShortcuts() {
    DesktopFolders desktops = GetDesktopFolders();
    ::DeleteFileW(desktops.common + L"\\MarloGorvo.lnk");
    ::DeleteFileW(desktops.user + L"\\MarloGorvo.lnk");
}

}  // namespace

TEST(PartnerProgram, MarloButtonDownloadsLinksAndStartsThenJustStarts) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const LoopbackHost update = portal.OpenPrivateHost(L"update");
    ASSERT_NE(update.port, 0);
    RemoveMarloShortcuts();

    ProgramFolder folder;
    const CString program = folder / L"Marlo.exe";
    const std::string archive = updater_test::MakeZip(
        {{"Marlo.exe", ReadBytes(updater_test::StandInProgram())}, {"MarloData/readme.txt", "partner"}});
    TestFolder scratch(L"marlozip");
    WriteBytes(scratch / L"marlo.zip", archive);
    const std::string md5 = Narrow(CFileMd5().GetFileMD5(scratch / L"marlo.zip"));
    LoopbackRoute route;
    route.port = update.port;
    route.path = "/partners/marlo.zip";
    route.body = archive;
    route.headers = {{"Content-Type", "application/zip"}};
    portal.AddRoute(route);
    route.path = "/allbox/box.ini";
    route.body =
        "[marloweb]\r\npath=" + Narrow(update.base.c_str()) + "/partners/marlo.zip\r\nmd5=" + md5 + "\r\n";
    route.headers = {{"Content-Type", "text/plain"}};
    portal.AddRoute(route);

    ::WritePrivateProfileStringW(L"hosts", L"update", update.base.c_str(), folder.ConfigIni());
    ::WritePrivateProfileStringW(L"main", L"num", L"1", folder.ConfigIni());
    Process client = Process::Start(folder / L"Velbox.exe");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));
    // The promotion buttons stand beside the first tab once the start page is in.
    const RECT marlo = LayoutPromoRects(true, true, true).marlo;
    const std::string onMarlo =
        ScreenPointText(main, (marlo.left + marlo.right) / 2, (marlo.top + marlo.bottom) / 2);

    // Clicks until the download starts: the button appears with the start
    // tab. A click while the list is being fetched changes nothing, so a
    // click that came too early is simply repeated.
    auto listed = [&] { return !portal.RequestsFor("/allbox/box.ini", update.port).empty(); };
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (listed()) return true;
            Xdotool("mousemove " + onMarlo + " click 1 mousemove " + ScreenPointText(main, 600, 400));
            return WaitUntil(listed, 1000);
        },
        30000));
    ASSERT_TRUE(WaitUntil([&] { return !updater_test::ReadStarts(program).empty(); }, 30000));
    EXPECT_EQ(portal.RequestsFor("/allbox/box.ini", update.port).size(), 1u);
    EXPECT_EQ(portal.RequestsFor("/partners/marlo.zip", update.port).size(), 1u);
    EXPECT_EQ(ReadBytes(folder / L"MarloData\\readme.txt"), "partner");
    EXPECT_EQ(ReadBytes(folder / L"marlo.zip"), archive);
    CString common;
    ASSERT_TRUE(GetCommonDesktopPath(common));
    const CString link = common + L"\\MarloGorvo.lnk";
    ASSERT_TRUE(WaitUntil([&] { return FileExists(link); }));
    WriteBytes(link, "the first link");

    // Installed now: a click starts it again, without list or archive, and
    // leaves the link alone.
    auto startedAgain = [&] { return updater_test::ReadStarts(program).size() >= 2; };
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (startedAgain()) return true;
            Xdotool("mousemove " + onMarlo + " click 1 mousemove " + ScreenPointText(main, 600, 400));
            return WaitUntil(startedAgain, 1000);
        },
        30000));
    EXPECT_EQ(portal.RequestsFor("/allbox/box.ini", update.port).size(), 1u);
    EXPECT_EQ(portal.RequestsFor("/partners/marlo.zip", update.port).size(), 1u);
    EXPECT_EQ(ReadBytes(link), "the first link");

    ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_TRUE(client.WaitForExit());
    updater_test::EndRecordedProcesses(program);
    RemoveMarloShortcuts();
}
