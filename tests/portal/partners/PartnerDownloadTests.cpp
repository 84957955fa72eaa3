// The partner download routine on its own, against the loopback update host.

#include <gtest/gtest.h>

#include "portal/partners/PartnerBoxes.h"
#include "shell/common/Md5.h"
#include "shell/common/Shortcut.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"
#include "tests/updater/UpdaterTestSupport.h"

using updater_test::MakeZip;

TEST(PartnerDownload, AnEntryThatClimbsOutLandsInsideAndTheBoxStarts) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const LoopbackHost host = portal.OpenPrivateHost(L"update");
    TestFolder folder(L"partnerdl");
    const std::string archive = MakeZip({{"KimboGame.exe", "program"}, {"../x", "inside"}});
    WriteBytes(folder / L"a", archive);
    const std::string md5 = Narrow(CFileMd5().GetFileMD5(folder / L"a"));
    ::DeleteFileW(folder / L"a");
    LoopbackRoute route;
    route.port = host.port;
    route.path = "/files/climb.zip";
    route.body = archive;
    portal.AddRoute(route);
    route.path = "/allbox/box.ini";
    route.body = "[Kimbo]\r\npath=" + Narrow(host.base.c_str()) + "/files/climb.zip\r\nmd5=" + md5 + "\r\n";
    portal.AddRoute(route);

    std::vector<CString> opened;
    PartnerDownloadJob job;
    job.box = PartnerBox::kKimbo;
    job.appDir = folder.Dir();
    job.listUrl = CString(host.base.c_str()) + kPartnerListPath;
    job.shellOpen = [&](const CString& file, const CString&, const CString&, int) {
        opened.push_back(file);
        return true;
    };
    job.state = std::make_shared<PartnerDownloadState>();
    EXPECT_EQ(RunPartnerDownload(job), PartnerDownloadOutcome::kStarted);
    EXPECT_EQ(ReadBytes(folder / L"x"), "inside");
    EXPECT_EQ(ReadBytes(folder / L"KimboGame.exe"), "program");
    ASSERT_EQ(opened.size(), 1u);
    DesktopFolders desktops = GetDesktopFolders();
    ::DeleteFileW(desktops.common + L"\\KimboGorvo.lnk");
    ::DeleteFileW(desktops.user + L"\\KimboGorvo.lnk");
}
