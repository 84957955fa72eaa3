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

namespace {

// The digest the box list names for bytes, as the client computes it of a
// file (the file is gone afterwards).
std::string DigestOf(const TestFolder& folder, const std::string& bytes) {
    WriteBytes(folder / L"a", bytes);
    const std::string md5 = Narrow(CFileMd5().GetFileMD5(folder / L"a"));
    ::DeleteFileW(folder / L"a");
    return md5;
}

}  // namespace

TEST(PartnerDownload, AnEntryThatClimbsOutLandsInsideAndTheBoxStarts) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const LoopbackHost host = portal.OpenPrivateHost(L"update");
    TestFolder folder(L"partnerdl");
    const std::string archive = MakeZip({{"KimboGame.exe", "program"}, {"../x", "inside"}});
    const std::string md5 = DigestOf(folder, archive);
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

// The archive's address comes from the box list, from outside: it passes
// the web-address rule before anything is asked. Hosts the platform reads as
// 127.0.0.1 in another form are refused, and the archive host, which would
// answer with the right archive, is never asked.
TEST(PartnerDownload, AnArchiveAddressTheRuleRefusesIsNeverAsked) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const LoopbackHost host = portal.OpenPrivateHost(L"update");
    ASSERT_NE(host.port, 0);
    TestFolder folder(L"partnerhex");
    const std::string archive = MakeZip({{"KimboGame.exe", "program"}});
    const std::string md5 = DigestOf(folder, archive);
    LoopbackRoute route;
    route.port = host.port;
    route.path = "/files/*";
    route.body = archive;
    portal.AddRoute(route);

    const std::string port = std::to_string(host.port);
    for (const std::string form : {"0x7f.0.0.1", "0x7f000001", "2130706433", "127.1", "0177.0.0.1"}) {
        SCOPED_TRACE(form);
        route.path = "/allbox/" + form + "/box.ini";
        route.body = "[Kimbo]\r\npath=http://" + form + ":" + port + "/files/kimbo.zip\r\nmd5=" + md5 + "\r\n";
        portal.AddRoute(route);
        PartnerDownloadJob job;
        job.box = PartnerBox::kKimbo;
        job.appDir = folder.Dir();
        job.listUrl = CString(host.base.c_str()) + CString(Widen(route.path).c_str());
        job.shellOpen = [](const CString&, const CString&, const CString&, int) { return true; };
        job.state = std::make_shared<PartnerDownloadState>();
        const size_t asked = portal.RequestsFor("/files/kimbo.zip", host.port).size();
        EXPECT_EQ(RunPartnerDownload(job), PartnerDownloadOutcome::kRefusedAddress);
        EXPECT_EQ(portal.RequestsFor(route.path, host.port).size(), 1u) << "the list was asked";
        EXPECT_EQ(portal.RequestsFor("/files/kimbo.zip", host.port).size(), asked) << "the archive was asked";
        EXPECT_TRUE(folder.FileNames().empty());
    }
}
