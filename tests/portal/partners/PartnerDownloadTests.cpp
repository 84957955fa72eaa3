// The partner download routine on its own, against the loopback update host:
// an archive unpacked and started; a list or an archive whose host stalls,
// given up within its limits, by the stop flag, or by the program's end,
// with nothing of it left.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "portal/partners/PartnerBoxes.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Md5.h"
#include "shell/common/Shortcut.h"
#include "shell/net/WebDownload.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UrlCacheLock.h"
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

namespace {

std::string ArchiveOf(size_t size) {
    return MakeZip({{"Marlo.exe", "program"}, {"data.bin", std::string(size, 'd')}});
}

// A private update host serving the box list and, at its path, an archive
// that stalls: one byte a second of a body its length announced, or of its
// first chunk line (either takes ten minutes, and no receive time-out
// trips). The host lets go of every stall once the object goes.
class StallingPartnerHost {
public:
    StallingPartnerHost() : m_host(m_portal.OpenPrivateHost(L"update")) {
        m_release = "partner-release-" + std::to_string(m_host.port);
        WriteBytes(ReleasePath(), "held");
    }
    ~StallingPartnerHost() { Release(); }
    // Every stall ends: the host closes its connections.
    void Release() { ::DeleteFileW(ReleasePath().c_str()); }
    bool Ready() const { return m_portal.IsReady() && m_host.port != 0; }
    // The list names the archive at path with the right digest of archive.
    void ServeList(const std::string& path, const std::string& archive) {
        TestFolder scratch(L"partnermd5");
        WriteBytes(scratch / L"a", archive);
        LoopbackRoute route;
        route.port = m_host.port;
        route.path = kListPath;
        route.body = "[marloweb]\r\npath=" + Narrow(m_host.base) + path +
                     "\r\nmd5=" + Narrow(CFileMd5().GetFileMD5(scratch / L"a")) + "\r\n";
        m_portal.AddRoute(route);
    }
    // Serves body at path, stalled as asked.
    void Serve(const std::string& path, const std::string& body, double trickle, double chunkLine,
               double endless = 0) {
        LoopbackRoute route;
        route.port = m_host.port;
        route.path = path;
        route.body = body;
        route.trickleSeconds = trickle;
        route.trickleChunkSeconds = chunkLine;
        route.endlessSeconds = endless;
        route.releaseFile = m_release;
        m_portal.AddRoute(route);
    }
    // A list naming an archive at path, which stalls as asked.
    void ServeStallingArchive(const std::string& path, double trickle, double chunkLine) {
        const std::string archive = ArchiveOf(600);
        ServeList(path, archive);
        Serve(path, archive, trickle, chunkLine);
    }
    size_t Requests(const std::string& path) const { return m_portal.RequestsFor(path, m_host.port).size(); }
    CString ListUrl() const { return CString(m_host.base.c_str()) + kPartnerListPath; }

    static constexpr const char* kListPath = "/allbox/box.ini";

private:
    std::wstring ReleasePath() const { return m_portal.Folder() + L"\\" + Widen(m_release); }

    LoopbackPortal m_portal;
    LoopbackHost m_host;
    std::string m_release;
};

// The ways the archive's host stalls.
const struct {
    const char* what;
    double trickle, chunkLine;
} kArchiveStalls[] = {{"a byte a second", 1.0, 0}, {"chunk line", 0, 1.0}};

// A whole limit small enough for a test, with the receive time-out that
// bounds a reader under way.
constexpr DownloadLimits kSmallArchiveLimits = {2000, 2000, 3000, 0};

PartnerDownloadJob MarloJob(const CString& folder, const CString& listUrl,
                            const DownloadLimits& archiveLimits) {
    PartnerDownloadJob job;
    job.box = PartnerBox::kMarlo;
    job.appDir = folder;
    job.listUrl = listUrl;
    job.shellOpen = [](const CString&, const CString&, const CString&, int) { return true; };
    job.state = std::make_shared<PartnerDownloadState>();
    job.archiveLimits = archiveLimits;
    return job;
}

double SecondsSince(ULONGLONG startTick) {
    return (::GetTickCount64() - startTick) / 1000.0;
}

}  // namespace

// The box list against a body that never ends and against a first chunk
// line sent a byte a second: the download ends within the list's own
// limits, with no list cached and the memory flat.
TEST(PartnerDownload, AStallingListEndsWithinItsLimitsAndNothingIsCached) {
    UrlCacheLock cacheLock;
    StallingPartnerHost host;
    ASSERT_TRUE(host.Ready());
    const double bound =
        harness::CallBoundSeconds(kPartnerListLimits.totalMs, LateAllowanceMs(kPartnerListLimits));
    const struct {
        const char* what;
        double endless, chunkLine;
    } stalls[] = {{"endless body", 60, 0}, {"chunk line", 0, 1.0}};
    for (const auto& stall : stalls) {
        SCOPED_TRACE(stall.what);
        TestFolder folder(L"partnerlist");
        host.Serve(StallingPartnerHost::kListPath, "[marloweb]\r\npath=http://127.0.0.1:9/m.zip\r\n", 0,
                   stall.chunkLine, stall.endless);
        const SIZE_T memoryBefore = harness::PrivateBytes();
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_EQ(RunPartnerDownload(MarloJob(folder.Dir(), host.ListUrl(), kSmallArchiveLimits)),
                  PartnerDownloadOutcome::kNoList);
        EXPECT_LT(SecondsSince(start), bound) << "the list waited past its limits";
        EXPECT_TRUE(GetUrlCacheFile(host.ListUrl()).IsEmpty()) << "a half list was cached";
        EXPECT_LT(harness::PrivateBytes(), memoryBefore + 16 * 1024 * 1024)
            << "the memory grew with the body";
        EXPECT_TRUE(folder.FileNames().empty());
    }
}

// The archive's host stalls: the download gives up by its whole limit (a
// reader inside a chunk line included), and once the host lets go nothing
// of it is left in the program folder.
TEST(PartnerDownload, AStallingArchiveEndsByItsWholeLimitAndLeavesNothing) {
    const double bound =
        harness::CallBoundSeconds(kSmallArchiveLimits.totalMs, LateAllowanceMs(kSmallArchiveLimits));
    int n = 0;
    for (const auto& stall : kArchiveStalls) {
        SCOPED_TRACE(stall.what);
        StallingPartnerHost host;
        ASSERT_TRUE(host.Ready());
        TestFolder folder(L"partnerstall");
        const std::string path = "/files/stall" + std::to_string(++n) + ".zip";
        host.ServeStallingArchive(path, stall.trickle, stall.chunkLine);
        PartnerDownloadJob job = MarloJob(folder.Dir(), host.ListUrl(), kSmallArchiveLimits);
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_EQ(RunPartnerDownload(job), PartnerDownloadOutcome::kTransferFailed);
        EXPECT_LT(SecondsSince(start), bound) << "the download waited past its whole limit";
        EXPECT_EQ(host.Requests(path), 1u);
        // Nothing of the archive stays, not under its name, not half, once
        // the worker given up on ends with the host's letting go.
        host.Release();
        EXPECT_TRUE(harness::WaitUntil([&] { return folder.FileNames().empty(); }, 30000))
            << "the partial file stayed";
    }
}

// The stop flag, set when the main window goes, ends the wait for a stalling
// archive within one receive time-out, whatever the whole limit still allows.
TEST(PartnerDownload, TheStopFlagEndsTheWaitWithinOneReceiveTimeOut) {
    const DownloadLimits limits = {2000, 2000, 10 * 60 * 1000, 0};
    int n = 0;
    for (const auto& stall : kArchiveStalls) {
        SCOPED_TRACE(stall.what);
        StallingPartnerHost host;
        ASSERT_TRUE(host.Ready());
        TestFolder folder(L"partnerstop");
        const std::string path = "/files/stop" + std::to_string(++n) + ".zip";
        host.ServeStallingArchive(path, stall.trickle, stall.chunkLine);
        PartnerDownloadJob job = MarloJob(folder.Dir(), host.ListUrl(), limits);
        std::atomic<bool> ended{false};
        ULONGLONG endTick = 0;
        PartnerDownloadOutcome outcome = PartnerDownloadOutcome::kStarted;
        std::thread download([&] {
            outcome = RunPartnerDownload(job);
            endTick = ::GetTickCount64();
            ended = true;
        });
        ASSERT_TRUE(harness::WaitUntil([&] { return host.Requests(path) == 1; }, 30000));
        job.state->stop = true;
        const ULONGLONG stopTick = ::GetTickCount64();
        const bool inTime = harness::WaitUntil([&] { return ended.load(); },
                                               harness::CallBoundMs(0, LateAllowanceMs(limits)));
        if (!inTime) {
            download.detach();
            FAIL() << "the stop did not end the wait";
        }
        download.join();
        EXPECT_EQ(outcome, PartnerDownloadOutcome::kStopped);
        EXPECT_LT((endTick - stopTick) / 1000.0, harness::CallBoundSeconds(0, limits.receiveMs));
        host.Release();
        EXPECT_TRUE(harness::WaitUntil([&] { return folder.FileNames().empty(); }, 30000))
            << "the partial file stayed";
    }
}

// A box whose download gave up comes back: no progress, not busy, and the
// next click starts a download again.
TEST(PartnerDownload, ABoxThatGaveUpComesBackAndStartsAgain) {
    StallingPartnerHost host;
    ASSERT_TRUE(host.Ready());
    TestFolder folder(L"partneragain");
    host.ServeStallingArchive("/files/again.zip", 0, 1.0);
    CPartnerBoxes boxes;
    const DWORD bound =
        harness::CallBoundMs(kSmallArchiveLimits.totalMs, LateAllowanceMs(kSmallArchiveLimits));
    for (size_t attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(boxes.StartDownload(MarloJob(folder.Dir(), host.ListUrl(), kSmallArchiveLimits)))
            << "the click started nothing";
        EXPECT_TRUE(boxes.IsDownloading(PartnerBox::kMarlo));
        ASSERT_TRUE(harness::WaitUntil([&] { return host.Requests("/files/again.zip") == attempt; }, 30000));
        EXPECT_TRUE(harness::WaitUntil([&] { return boxes.EndDownload(PartnerBox::kMarlo); }, bound))
            << "the box stayed busy past the whole limit";
        EXPECT_FALSE(boxes.IsDownloading(PartnerBox::kMarlo));
        EXPECT_EQ(boxes.Marlo().total, 0);
        EXPECT_EQ(boxes.Marlo().done, 0);
    }
}

namespace {

const wchar_t kChildFolderVar[] = L"VEL_PARTNER_FOLDER";
const wchar_t kChildListVar[] = L"VEL_PARTNER_LIST";
const wchar_t kChildEndVar[] = L"VEL_PARTNER_END";
const wchar_t kChildSignalVar[] = L"VEL_PARTNER_SIGNAL";

CString EnvironmentValue(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? CString(value) : CString();
}

}  // namespace

// The child's part: a download of a stalling archive under the program's
// own limits, then the end the parent asked for (its own exit while the
// download runs, or a kill by the parent).
TEST(DISABLED_PartnerDownloadChild, DownloadsUntilItsProcessEnds) {
    const CString folder = EnvironmentValue(kChildFolderVar), list = EnvironmentValue(kChildListVar);
    const CString end = EnvironmentValue(kChildEndVar), signal = EnvironmentValue(kChildSignalVar);
    ASSERT_FALSE(folder.IsEmpty() || list.IsEmpty() || signal.IsEmpty());
    PartnerDownloadJob job = MarloJob(folder, list, kPartnerArchiveLimits);
    auto state = job.state;
    std::thread([job] { RunPartnerDownload(job); }).detach();
    ASSERT_TRUE(harness::WaitUntil([&] { return state->done.load() >= 3; }, 60000));
    ASSERT_TRUE(WriteBytes(signal.str(), "1"));
    if (end == L"exit" &&
        harness::WaitUntil([&] { return ::GetFileAttributesW(signal) == INVALID_FILE_ATTRIBUTES; }, 60000)) {
        ::ExitProcess(0);
    }
    ::Sleep(INFINITE);  // the parent kills it
}

// A download under way when its program ends, by its own exit or killed:
// nothing of it is left in the program folder, while its host still sends.
TEST(PartnerDownload, NothingOfADownloadOutlivesItsProgram) {
    for (const wchar_t* end : {L"exit", L"kill"}) {
        SCOPED_TRACE(Narrow(end));
        StallingPartnerHost host;
        ASSERT_TRUE(host.Ready());
        TestFolder folder(L"partnerchild"), signals(L"partnersignal");
        host.ServeStallingArchive("/files/child.zip", 0.2, 0);
        const CString signal = signals / L"downloading";
        harness::Process child = harness::StartOwnDisabledCase(
            "DISABLED_PartnerDownloadChild.DownloadsUntilItsProcessEnds", {{kChildFolderVar, folder.Dir()},
                                                                           {kChildListVar, host.ListUrl()},
                                                                           {kChildEndVar, end},
                                                                           {kChildSignalVar, signal}});
        ASSERT_TRUE(harness::WaitUntil([&] { return ReadBytes(signal.str()) == "1"; }, 60000))
            << "the child never downloaded";
        EXPECT_EQ(folder.FileNames().size(), 1u) << "its partial file is there while it downloads";
        ::DeleteFileW(signal);
        if (std::wstring(end) == L"kill") child.Kill();
        ASSERT_TRUE(child.WaitForExit(60000));
        EXPECT_TRUE(harness::WaitUntil([&] { return folder.FileNames().empty(); }, 30000))
            << "the partial file outlived its program";
    }
}
