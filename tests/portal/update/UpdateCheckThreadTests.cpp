// The client's update check against the loopback update and stats hosts,
// over a table of manifests: what lands in bin, what is recorded, which
// requests go out in which order, and what stays untouched. Each case has
// private hosts of its own (the manifest's path is fixed). And a seam left
// empty, reached on the check's thread, named in the client's log.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "portal/update/UpdateCheck.h"
#include "shell/common/FileDigest.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Log.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/ReleaseManifest.h"
#include "shell/net/WebDownload.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/StandInControl.h"
#include "tests/support/TestFolder.h"
#include "tests/support/UrlCacheLock.h"
#include "tests/support/Utf8.h"

namespace {

const char kArchiveBytes[] = "PK\x03\x04 the release archive stands in here";
const char kNewUpdaterBytes[] = "MZ the new updater";
const wchar_t kClientVersion[] = L"1.0.0.20";
const wchar_t kMac[] = L"00-1A-2B-3C-4D-5E";
// The stand-in program, which plays the installed updater, is 1.1.0.0.

std::string Md5Of(const std::string& bytes) {
    TestFolder folder(L"md5");
    WriteBytes(folder / L"f", bytes);
    return Narrow(GetFileMd5(folder / L"f").GetString());
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// One manifest of the table. Links starting with "/" are made absolute on
// the case's update host.
struct Manifest {
    const char* name;
    const char* ver;
    const char* unver;
    const char* link;
    enum Digest { kRight, kUpper, kWrong, kNone } nmd5, umd5;
    bool manifestMissing;
    bool updaterInstalled;
    // What should follow.
    UpdateCheckOutcome outcome;
    std::vector<std::string> requests;  // paths in order, stats host first ("/do")
    bool updaterReplaced;
};

void PrintTo(const Manifest& m, std::ostream* os) {
    *os << m.name;
}

const Manifest kManifests[] = {
    {"newer release, part by part",
     "1.0.1.0",
     "1.0.0.0",
     "/rel/release-1.0.1.0.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRecorded,
     {"/do", "/brvqtd/start.ini", "/rel/release-1.0.1.0.zip"},
     false},
    {"newer updater, right digest",
     "1.0.0.30",
     "1.2.0.0",
     "/rel/r.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRecorded,
     {"/do", "/brvqtd/start.ini", "/brvqtd/Velpatch.exe", "/rel/r.zip"},
     true},
    {"missing updater counts as none",
     "1.0.0.30",
     "1.0.0.1",
     "/rel/r.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     false,
     UpdateCheckOutcome::kArchiveRecorded,
     {"/do", "/brvqtd/start.ini", "/brvqtd/Velpatch.exe", "/rel/r.zip"},
     true},
    {"newer updater, wrong digest",
     "1.0.0.30",
     "1.2.0.0",
     "/rel/r.zip",
     Manifest::kRight,
     Manifest::kWrong,
     false,
     true,
     UpdateCheckOutcome::kUpdaterRefused,
     {"/do", "/brvqtd/start.ini", "/brvqtd/Velpatch.exe"},
     false},
    {"upper-case digests",
     "1.0.0.30",
     "1.2.0.0",
     "/rel/r.zip",
     Manifest::kUpper,
     Manifest::kUpper,
     false,
     true,
     UpdateCheckOutcome::kArchiveRecorded,
     {"/do", "/brvqtd/start.ini", "/brvqtd/Velpatch.exe", "/rel/r.zip"},
     true},
    {"wrong archive digest",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/r.zip",
     Manifest::kWrong,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini", "/rel/r.zip"},
     false},
    {"no archive digest",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/r.zip",
     Manifest::kNone,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"same version",
     "1.0.0.20",
     "1.2.0.0",
     "/rel/r.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kNothingNewer,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"same version, fewer parts",
     "1.0.0.20.0",
     "1.2.0.0",
     "/rel/r.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kNothingNewer,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"older version",
     "1.0.0.19",
     "1.2.0.0",
     "/rel/r.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kNothingNewer,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"empty version",
     "",
     "1.2.0.0",
     "/rel/r.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kNothingNewer,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"manifest 404",
     "1.0.0.30",
     "1.2.0.0",
     "/rel/r.zip",
     Manifest::kRight,
     Manifest::kRight,
     true,
     true,
     UpdateCheckOutcome::kNothingNewer,
     {"/do", "/brvqtd/start.ini"},
     false},
    // Hostile links: refused before any request, nothing recorded.
    {"link climbs out of bin",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/..\\..\\Velbox.exe",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"colon in the name",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/r.zip:stream",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"ftp link",
     "1.0.0.30",
     "1.0.0.0",
     "ftp://127.0.0.1/rel/r.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"the settings file",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/Config.ini",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"the settings file in other letters",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/config.INI",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"the settings file with a trailing dot",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/Config.ini.",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"the reminders",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/clock.ini",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"the log",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/Log.dat",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    // A device name: the download would go to the device, not into bin.
    {"a device as the name",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/CON",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
    {"a device before an extension",
     "1.0.0.30",
     "1.0.0.0",
     "/rel/nul.zip",
     Manifest::kRight,
     Manifest::kRight,
     false,
     true,
     UpdateCheckOutcome::kArchiveRefused,
     {"/do", "/brvqtd/start.ini"},
     false},
};

// The user's files in bin, and what the earlier check recorded.
const wchar_t* const kUserFiles[] = {L"clock.ini", L"Log.dat"};

class UpdateCheckThreadTest : public testing::TestWithParam<Manifest> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_cacheLock.Held());
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        m_update = m_portal.OpenPrivateHost(L"update");
        m_stats = m_portal.OpenPrivateHost(L"stats");
        ASSERT_NE(m_update.port, 0);
        ASSERT_NE(m_stats.port, 0);
        m_program = m_folder.Dir();
        ::CreateDirectoryW(m_program + L"bin", nullptr);
        m_ini = m_program + L"bin\\Config.ini";
        ::WritePrivateProfileStringW(L"hosts", L"update", m_update.base.c_str(), m_ini);
        ::WritePrivateProfileStringW(L"hosts", L"stats", m_stats.base.c_str(), m_ini);
        RecordPendingUpdate(m_ini, L"earlier.zip", L"1.0.0.10");
        ::WritePrivateProfileStringW(L"main", L"key", L"earlierName", m_ini);
        for (const wchar_t* name : kUserFiles) WriteBytes(m_program + L"bin\\" + name, "the user's own");
    }

    void Route(const std::string& path, const std::string& body, int status = 200) {
        LoopbackRoute route;
        route.role = L"update";
        route.port = m_update.port;
        route.path = path;
        route.body = body;
        route.status = status;
        m_portal.AddRoute(route);
    }

    // The paths requested on this case's two hosts, in order.
    std::vector<std::string> RequestedPaths() const {
        std::vector<std::string> paths;
        const std::string onUpdate = "\"port\": " + std::to_string(m_update.port) + ",";
        const std::string onStats = "\"port\": " + std::to_string(m_stats.port) + ",";
        for (const std::string& line : m_portal.Requests()) {
            if (line.find(onUpdate) == std::string::npos && line.find(onStats) == std::string::npos) continue;
            const size_t at = line.find("\"path\": \"");
            if (at == std::string::npos) continue;
            const size_t start = at + 9;
            paths.push_back(line.substr(start, line.find('"', start) - start));
        }
        return paths;
    }
    std::vector<std::string> StatsQueries() const {
        std::vector<std::string> queries;
        for (const std::string& line : m_portal.RequestsFor("/do", m_stats.port)) {
            const size_t at = line.find("\"query\": \"");
            const size_t start = at + 10;
            queries.push_back(line.substr(start, line.find('"', start) - start));
        }
        return queries;
    }

    UpdateCheckSettings Settings(int launchCount = 3) const {
        UpdateCheckSettings settings;
        settings.programDir = m_program;
        settings.iniPath = m_ini;
        settings.fileVersion = kClientVersion;
        settings.uid = L"u77";
        settings.suid = L"s5";
        settings.launchCount = launchCount;
        settings.delayMs = 0;
        return settings;
    }
    static UpdateCheckSeams Seams(bool online = true) {
        UpdateCheckSeams seams;
        seams.isNetworkAlive = [online] { return online; };
        seams.macAddress = [] { return CString(kMac); };
        return seams;
    }
    CString Main(const wchar_t* key) const {
        wchar_t value[260] = {};
        ::GetPrivateProfileStringW(L"main", key, L"", value, 260, m_ini);
        return value;
    }

    // The downloads go through the one URL cache, which the repair box's
    // tests empty meanwhile otherwise.
    UrlCacheLock m_cacheLock;
    LoopbackPortal m_portal;
    LoopbackHost m_update, m_stats;
    TestFolder m_folder{L"upchk"};
    CString m_program, m_ini;
};

std::string DigestText(Manifest::Digest digest, const std::string& bytes) {
    switch (digest) {
        case Manifest::kRight:
            return Md5Of(bytes);
        case Manifest::kUpper:
            return Upper(Md5Of(bytes));
        case Manifest::kWrong:
            return Md5Of(bytes + "x");
        default:
            return "";
    }
}

}  // namespace

TEST_P(UpdateCheckThreadTest, Manifest) {
    const Manifest& m = GetParam();
    const std::string base = Narrow(m_update.base);
    const std::string link = m.link[0] == '/' ? base + m.link : m.link;
    const std::string manifest = std::string("[main]\r\nver=") + m.ver + "\r\nUNver=" + m.unver +
                                 "\r\nstart=nuskBox\r\nUmd5=" + DigestText(m.umd5, kNewUpdaterBytes) +
                                 "\r\nlink=" + link + "\r\nNmd5=" + DigestText(m.nmd5, kArchiveBytes) +
                                 "\r\n[update]\r\nver=" + m.ver + "\r\nlink=" + link + "\r\nMd5=x\r\n";
    if (m.manifestMissing)
        Route("/brvqtd/start.ini", "<html>gone</html>", 404);
    else
        Route("/brvqtd/start.ini", manifest);
    Route("/brvqtd/Velpatch.exe", kNewUpdaterBytes);
    Route("/rel/*", kArchiveBytes);

    const CString updater = m_program + L"Velpatch.exe";
    std::string oldUpdater;
    if (m.updaterInstalled) {
        ASSERT_TRUE(::CopyFileW(harness::StandInExe(), updater, FALSE));
        oldUpdater = ReadBytes(updater);
    }

    const UpdateCheckReport report = RunUpdateCheck(Settings(), Seams());

    EXPECT_EQ(report.outcome, m.outcome);
    EXPECT_EQ(RequestedPaths(), m.requests);
    EXPECT_EQ(report.updaterReplaced, m.updaterReplaced);
    // The Run value's name goes to the window, whatever the versions say.
    EXPECT_EQ(report.runValueName, m.manifestMissing ? CString() : CString(L"nuskBox"));
    EXPECT_EQ(Main(L"key"), L"earlierName") << "the window writes the key, not the thread";

    if (m.updaterReplaced) {
        EXPECT_EQ(ReadBytes(updater), kNewUpdaterBytes);
    } else if (m.updaterInstalled) {
        EXPECT_EQ(ReadBytes(updater), oldUpdater) << "the old updater, byte for byte";
    } else {
        EXPECT_EQ(::GetFileAttributesW(updater), INVALID_FILE_ATTRIBUTES);
    }

    // bin holds the user's files, the settings, and a verified archive only.
    std::vector<std::wstring> expected = {L"Config.ini", L"Log.dat", L"clock.ini"};
    if (m.outcome == UpdateCheckOutcome::kArchiveRecorded) {
        const std::wstring name = Widen(link.substr(link.rfind('/') + 1));
        EXPECT_EQ(ReadBytes(m_program + L"bin\\" + name.c_str()), kArchiveBytes);
        EXPECT_EQ(Main(L"UName"), name.c_str());
        EXPECT_EQ(Main(L"ver"), Widen(m.ver).c_str());
        expected.push_back(name);
    } else {
        EXPECT_EQ(Main(L"UName"), L"earlier.zip");
        EXPECT_EQ(Main(L"ver"), L"1.0.0.10");
    }
    std::vector<std::wstring> inBin;
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(m_program + L"bin\\*", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") inBin.push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    std::sort(inBin.begin(), inBin.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    });
    std::sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(inBin, expected) << "no download left, no folder of its own";
    for (const wchar_t* name : kUserFiles)
        EXPECT_EQ(ReadBytes(m_program + L"bin\\" + name), "the user's own");
}

INSTANTIATE_TEST_SUITE_P(Manifests, UpdateCheckThreadTest, testing::ValuesIn(kManifests));

TEST_F(UpdateCheckThreadTest, StatisticsReportAndLaunchCount) {
    Route("/brvqtd/start.ini", "[main]\r\nver=1.0.0.20\r\n");
    struct Case {
        const wchar_t* suid;
        int num;
        const char* from;
        int numAfter;
        const wchar_t* numWritten;
    };
    const Case cases[] = {
        {L"s5", 5, "u77_s5", 6, L"6"},
        {L"", 0, "u77", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ::WritePrivateProfileStringW(L"main", L"num", nullptr, m_ini);
        const size_t before = StatsQueries().size();
        UpdateCheckSettings settings = Settings(c.num);
        settings.suid = c.suid;
        const UpdateCheckReport report = RunUpdateCheck(settings, Seams());
        const std::vector<std::string> queries = StatsQueries();
        ASSERT_EQ(queries.size(), before + 1);
        EXPECT_EQ(queries.back(),
                  std::string("from=") + c.from + "&version=1.0.0.20&mac=00-1A-2B-3C-4D-5E&type=start");
        EXPECT_EQ(report.launchCount, c.numAfter);
        EXPECT_EQ(Main(L"num"), c.numWritten) << "a zero counter stays zero and is not written";
    }
}

TEST_F(UpdateCheckThreadTest, StatisticsValuesAreEncoded) {
    Route("/brvqtd/start.ini", "[main]\r\nver=1.0.0.20\r\n");
    UpdateCheckSettings settings = Settings();
    settings.uid = L"a b&c";
    settings.suid = L"";
    RunUpdateCheck(settings, Seams());
    const std::vector<std::string> queries = StatsQueries();
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries.back().substr(0, 16), "from=a%20b%26c&v") << queries.back();
}

TEST_F(UpdateCheckThreadTest, OfflineAsksNothing) {
    Route("/brvqtd/start.ini", "[main]\r\nver=9.0\r\n");
    const UpdateCheckReport report = RunUpdateCheck(Settings(5), Seams(false));
    EXPECT_EQ(report.outcome, UpdateCheckOutcome::kOffline);
    EXPECT_TRUE(RequestedPaths().empty());
    EXPECT_EQ(report.launchCount, 5);
    EXPECT_EQ(Main(L"num"), L"");
}

TEST_F(UpdateCheckThreadTest, UnusableRunValueNamesAreNotReported) {
    const char* const names[] = {"", "a\\b", "tab\there"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Route("/brvqtd/start.ini", std::string("[main]\r\nver=1.0.0.20\r\nstart=") + name + "\r\n");
        EXPECT_EQ(RunUpdateCheck(Settings(), Seams()).runValueName, CString());
    }
}

TEST_F(UpdateCheckThreadTest, LeftoversOfAQuitDownloadAreRemoved) {
    // A client that quit in mid-download left its partial file behind.
    const CString dir = GetUpdateCheckDownloadDir(m_program);
    ::CreateDirectoryW(dir.Left(dir.GetLength() - 1), nullptr);
    WriteBytes(dir + L"r.zip", "half");
    WriteBytes(dir + L"vel1A2B.tmp", "half");
    const std::string base = Narrow(m_update.base);
    Route("/brvqtd/start.ini",
          "[main]\r\nver=1.0.0.30\r\nlink=" + base + "/rel/r.zip\r\nNmd5=" + Md5Of(kArchiveBytes) + "\r\n");
    Route("/rel/*", kArchiveBytes);
    EXPECT_EQ(RunUpdateCheck(Settings(), Seams()).outcome, UpdateCheckOutcome::kArchiveRecorded);
    EXPECT_EQ(ReadBytes(m_program + L"bin\\r.zip"), kArchiveBytes);
    EXPECT_EQ(::GetFileAttributesW(dir.Left(dir.GetLength() - 1)), INVALID_FILE_ATTRIBUTES);
}

// A stats host that holds the start report, or an update host that holds
// the manifest, by a body that never ends (sent as fast as it is taken) or
// by a first chunk line sent a byte a second (ten minutes, and no receive
// time-out trips): each request ends within its own limits (the report
// HttpGetString's, the manifest the updater's) plus a loaded machine's
// slack, nothing of the manifest is cached, the memory stays flat, and the
// launch count is written at most the report's limits after the check
// started, whatever the stats host does.
TEST_F(UpdateCheckThreadTest, AStallingHostEndsItsRequestWithinItsLimitsAndTheLaunchIsCounted) {
    const CString manifestUrl = GetManifestUrl(m_update.base.c_str());
    const DWORD reportBoundMs =
        harness::CallBoundMs(kHttpGetStringLimits.totalMs, LateAllowanceMs(kHttpGetStringLimits));
    const DWORD manifestBoundMs =
        harness::CallBoundMs(kReleaseManifestLimits.totalMs, LateAllowanceMs(kReleaseManifestLimits));
    const std::string sameVersion = "[main]\r\nver=1.0.0.20\r\n";
    const struct {
        const char* what;
        double endless, chunkLine;
    } stalls[] = {{"endless body", 60, 0}, {"chunk line", 0, 1.0}};
    int n = 0;
    for (const bool onStats : {true, false}) {
        for (const auto& stall : stalls) {
            SCOPED_TRACE(std::string(onStats ? "stats host, " : "update host, ") + stall.what);
            // The host lets go once this file is gone, so that no worker
            // given up on outlives the case.
            const std::string release = "upchk-release-" + std::to_string(++n);
            ASSERT_TRUE(WriteBytes(m_portal.Folder() + L"\\" + Widen(release), "held"));
            LoopbackRoute stalled;
            stalled.role = onStats ? L"stats" : L"update";
            stalled.port = onStats ? m_stats.port : m_update.port;
            stalled.path = onStats ? "/do" : "/brvqtd/start.ini";
            stalled.body = onStats ? "1" : sameVersion;
            stalled.endlessSeconds = stall.endless;
            stalled.trickleChunkSeconds = stall.chunkLine;
            stalled.releaseFile = release;
            if (onStats) {
                Route("/brvqtd/start.ini", sameVersion);
            } else {
                LoopbackRoute answers;
                answers.role = L"stats";
                answers.port = m_stats.port;
                answers.path = "/do";
                answers.body = "1";
                m_portal.AddRoute(answers);
            }
            m_portal.AddRoute(stalled);
            ::WritePrivateProfileStringW(L"main", L"num", nullptr, m_ini);
            const SIZE_T memoryBefore = harness::PrivateBytes();

            std::atomic<bool> ended{false};
            UpdateCheckReport report;
            std::thread check([&] {
                report = RunUpdateCheck(Settings(5), Seams());
                ended = true;
            });
            EXPECT_TRUE(harness::WaitUntil([&] { return Main(L"num") == L"6"; }, reportBoundMs))
                << "the launch was not counted within the report's limits";
            const bool inTime =
                harness::WaitUntil([&] { return ended.load(); }, reportBoundMs + manifestBoundMs);
            ::DeleteFileW((m_portal.Folder() + L"\\" + Widen(release)).c_str());
            check.join();
            EXPECT_TRUE(inTime) << "the check waited past its requests' limits";
            EXPECT_EQ(report.launchCount, 6);
            EXPECT_EQ(report.outcome, UpdateCheckOutcome::kNothingNewer);
            if (!onStats) {
                EXPECT_TRUE(GetUrlCacheFile(manifestUrl).IsEmpty()) << "a half manifest was cached";
            }
            const SIZE_T memoryAfter = harness::PrivateBytes();
            EXPECT_LT(memoryAfter, memoryBefore + 16 * 1024 * 1024) << "the memory grew with the host's body";
        }
    }
}

TEST_F(UpdateCheckThreadTest, AWindowGoneDuringTheWaitStopsTheCheck) {
    Route("/brvqtd/start.ini", "[main]\r\nver=9.0\r\n");
    UpdateCheckSettings settings = Settings(5);
    // An hour: a check that ends at all was ended by the window's going.
    settings.delayMs = 3600000;
    auto stop = std::make_shared<UpdateCheckStop>();
    settings.stop = stop->Flag();
    std::atomic<bool> ended{false};
    UpdateCheckReport report;
    std::thread check([&] {
        report = RunUpdateCheck(settings, Seams());
        ended = true;
    });
    stop.reset();
    if (!harness::WaitUntil([&] { return ended.load(); }, 60000)) {
        check.detach();
        FAIL() << "the wait did not end with the window";
    }
    check.join();
    EXPECT_EQ(report.outcome, UpdateCheckOutcome::kStopped);
    EXPECT_TRUE(RequestedPaths().empty());
    EXPECT_EQ(Main(L"num"), L"");
}

namespace {

// The log file of the child below, handed down in its environment.
const wchar_t kSeamLogVar[] = L"VEL_SEAM_LOG";

}  // namespace

// The child of the test below (never run on its own): the client's log and
// its reporters, as the client sets them at its start, and the update
// check on its own thread with its seams left to their stand-ins.
TEST(DISABLED_SeamLeftEmpty, TheUpdateCheckThreadReachesIt) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(kSeamLogVar, path, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    g_log.name = L"nusk";
    g_log.path = path;
    StartLog();
    ReportToLog();
    UpdateCheckSettings settings;
    settings.delayMs = 0;
    ASSERT_TRUE(StartUpdateCheckThread(nullptr, WM_APP, settings, UpdateCheckSeams()));
    // The check's thread ends the process.
    for (;;) ::Sleep(INFINITE);
}

// A seam the application object left empty, reached on the update check's
// thread, is named in the client's log before the client ends: where a
// user's support reads, since no one sees the client's error output.
TEST(UpdateCheckSeams, ASeamReachedEmptyOnTheChecksThreadIsNamedInTheClientsLog) {
    TestFolder folder(L"seamlog");
    const CString log = folder / L"Log.dat";
    harness::Process child = harness::StartOwnDisabledCase(
        "DISABLED_SeamLeftEmpty.TheUpdateCheckThreadReachesIt", {{kSeamLogVar, log}});
    ASSERT_TRUE(child.IsValid());
    ASSERT_TRUE(child.WaitForExit(60000)) << "the check's thread never reached its seam";
    EXPECT_EQ(child.ExitCode(), 3u);
    const std::string text = ReadBytes(log);
    EXPECT_NE(text.find("nusk Log Trace  \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  seam not given: UpdateCheckSeams::isNetworkAlive  \r\n"), std::string::npos)
        << text;
}
