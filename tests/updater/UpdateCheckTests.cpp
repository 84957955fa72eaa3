// Check mode's manifest, download and verification against the loopback
// update host (each case on a port of its own: the manifest path is fixed).

#include <gtest/gtest.h>

#include "shell/common/PendingUpdate.h"
#include "shell/net/WebDownload.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/TestFolder.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "shell/common/FileDigest.h"
#include "updater/UpdateCheck.h"

using namespace updater_test;

namespace {

const char kManifestPath[] = "/brvqtd/start.ini";
// The last segment, release.zip, becomes the file name in bin and the recorded pending name;
// Outcome checks both.
const char kArchivePath[] = "/rel/release.zip";

// One row of the table: the manifest to serve, the state of the program folder and what the check
// must make of them. Outcome and fetch are judged separately: the kFailed rows fail after the
// archive was requested, the kNothingToDo rows stop before any request for it.
struct Case {
    const char* name;
    const char* version;  // manifest "ver"; the stand-in client is 1.1.0.0
    const char* link;     // null: the private host's archive route
    // The digest the manifest carries, derived from the real archive; kNoMd5 leaves the whole
    // "Md5" line out.
    enum { kRightMd5, kUpperMd5, kWrongMd5, kNoMd5 } md5;
    // With 404 the request is still made, so that row expects both kFailed and a fetched archive.
    int archiveStatus;  // HTTP status of the archive route
    // Config.ini then names port 1 of this machine, while the private host keeps running, so its
    // request count can still be read.
    bool unreachableHost;
    // Velbox.exe is not copied, which leaves no installed release to compare the manifest with.
    bool clientMissing;
    UpdateCheckOutcome expected;
    bool archiveFetched;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    {"newer", "1.2.0.0", nullptr, Case::kRightMd5, 200, false, false, UpdateCheckOutcome::kReady, true},
    {"upper-case digest", "1.1.0.1", nullptr, Case::kUpperMd5, 200, false, false, UpdateCheckOutcome::kReady,
     true},
    {"wrong digest", "1.2.0.0", nullptr, Case::kWrongMd5, 200, false, false, UpdateCheckOutcome::kFailed,
     true},
    {"archive missing", "1.2.0.0", nullptr, Case::kRightMd5, 404, false, false, UpdateCheckOutcome::kFailed,
     true},
    {"same", "1.1.0.0", nullptr, Case::kRightMd5, 200, false, false, UpdateCheckOutcome::kNothingToDo, false},
    {"same, fewer parts", "1.1", nullptr, Case::kRightMd5, 200, false, false,
     UpdateCheckOutcome::kNothingToDo, false},
    {"older, more digits", "1.0.10.0", nullptr, Case::kRightMd5, 200, false, false,
     UpdateCheckOutcome::kNothingToDo, false},
    {"no digest", "1.2.0.0", nullptr, Case::kNoMd5, 200, false, false, UpdateCheckOutcome::kNothingToDo,
     false},
    {"link leaves bin", "1.2.0.0", "http://127.0.0.1:1/rel/..", Case::kRightMd5, 200, false, false,
     UpdateCheckOutcome::kNothingToDo, false},
    {"no client", "1.2.0.0", nullptr, Case::kRightMd5, 200, false, true, UpdateCheckOutcome::kNothingToDo,
     false},
    {"unreachable host", "1.2.0.0", nullptr, Case::kRightMd5, 200, true, false,
     UpdateCheckOutcome::kNothingToDo, false},
};

}  // namespace

class UpdateCheckTest : public testing::TestWithParam<Case> {};

// Builds a program folder and a host from the row, runs the check once and compares four things:
// the outcome, the requests the host saw, the file in bin and the keys recorded in Config.ini.
TEST_P(UpdateCheckTest, Outcome) {
    const Case& c = GetParam();
    ASSERT_TRUE(SharedLoopbackPortal().IsReady()) << SharedLoopbackPortal().Problem();
    TestFolder folder(L"check");
    // The trailing backslash is needed: file names are appended to this text directly.
    CString program = folder.Path() + L"\\";
    ::CreateDirectoryW(program + L"bin", nullptr);
    // A full path, because the profile functions look for a bare file name in the Windows folder.
    // They create a missing file but no folder, so bin has to exist first.
    CString ini = program + L"bin\\Config.ini";
    if (!c.clientMissing) {
        ASSERT_TRUE(::CopyFileW(StandInProgram(), program + L"Velbox.exe", FALSE));
    }

    PrivateHost host = OpenPrivateHost(L"update");
    ASSERT_NE(host.port, 0);
    ::WritePrivateProfileStringW(L"hosts", L"update",
                                 c.unreachableHost ? L"http://127.0.0.1:1" : host.base.GetString(), ini);
    std::string archive = MakeZip({{"Velbox.exe", "client 2"}});
    // GetFileMd5 takes a path, so the archive's bytes go through a file. It lies beside bin, not
    // in it, away from where the download is expected.
    CString scratch = folder / L"scratch.zip";
    ASSERT_TRUE(WriteBytes(scratch, archive));
    std::string md5 = Utf8(GetFileMd5(scratch));
    if (c.md5 == Case::kUpperMd5) {
        for (char& ch : md5) ch = static_cast<char>(toupper(ch));
    } else if (c.md5 == Case::kWrongMd5) {
        // Changes one digit and keeps the length: a leading 0 becomes 1, any other digit becomes
        // 0. The digest stays well formed and only the comparison can reject it.
        md5[0] = md5[0] == '0' ? '1' : '0';
    }
    std::string link = c.link ? c.link : Utf8(host.base) + kArchivePath;
    std::string manifest = "[main]\r\nver=9.9.9.9\r\n[update]\r\nver=" + std::string(c.version) +
                           "\r\nlink=" + link + "\r\n" + (c.md5 == Case::kNoMd5 ? "" : "Md5=" + md5 + "\r\n");
    AddPrivateRoute(host, kManifestPath, manifest);
    // The row with status 404 hands over the right bytes with the right digest, so only the status
    // can make it fail.
    AddPrivateRoute(host, kArchivePath, archive, c.archiveStatus);

    UpdateCheckResult result = CheckReleaseManifest(program);

    EXPECT_EQ(result.outcome, c.expected);
    // An exact count: a second request for the same archive fails the case as well.
    EXPECT_EQ(CountPrivateRequests(host, kArchivePath), c.archiveFetched ? 1 : 0);
    PendingUpdate pending = ReadPendingUpdate(ini);
    CString downloaded = program + L"bin\\release.zip";
    if (c.expected == UpdateCheckOutcome::kReady) {
        EXPECT_EQ(result.archivePath, downloaded);
        EXPECT_EQ(ReadBytes(downloaded), archive);
        EXPECT_EQ(pending.archiveName, L"release.zip");
        EXPECT_EQ(Utf8(pending.version), c.version);
    } else {
        // A failed or unwanted download leaves nothing behind and records nothing.
        EXPECT_EQ(::GetFileAttributesW(downloaded), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(pending.archiveName.IsEmpty());
    }
}

// Runs Outcome once for each row and derives the test's name from the row's name, which therefore
// has to stay unique after the replacement below.
INSTANTIATE_TEST_SUITE_P(Manifest, UpdateCheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // GoogleTest accepts only letters, digits and underscores here:
                                 // "same, fewer parts" becomes "same__fewer_parts". The cast keeps
                                 // isalnum defined for negative char values.
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

namespace {

// A program folder with the stand-in client (release 1.1.0.0) and the
// update host on a port of its own.
struct CheckFolder {
    // The members initialise in the order they are declared: program is built from folder and ini
    // from program, so they must not be reordered.
    TestFolder folder{L"check"};
    CString program = folder.Path() + L"\\";
    CString ini = program + L"bin\\Config.ini";
    // Open only after Prepare has returned true; the routes of a test are added to it after that.
    PrivateHost host;

    // Must succeed before anything else is used. It returns a bool because GoogleTest's ASSERT
    // macros work only in functions returning void; the tests assert on the result. bin is made
    // before Config.ini is written into it, and the host is opened before its address is recorded.
    bool Prepare() {
        ::CreateDirectoryW(program + L"bin", nullptr);
        if (!::CopyFileW(StandInProgram(), program + L"Velbox.exe", FALSE)) return false;
        host = OpenPrivateHost(L"update");
        if (host.port == 0) return false;
        ::WritePrivateProfileStringW(L"hosts", L"update", host.base, ini);
        return true;
    }
    std::string Manifest(const std::string& link, const std::string& md5) const {
        return "[update]\r\nver=1.2.0.0\r\nlink=" + link + "\r\nMd5=" + md5 + "\r\n";
    }
    // The scratch file is written outside bin and deleted again, so the snapshots of bin never
    // contain it.
    std::string Md5Of(const std::string& bytes) const {
        CString scratch = folder / L"scratch.bin";
        WriteBytes(scratch, bytes);
        std::string md5 = Utf8(GetFileMd5(scratch));
        ::DeleteFileW(scratch);
        return md5;
    }
    // Files directly in bin, and everything below the work folder.
    std::vector<std::wstring> FilesOfBin() const {
        std::vector<std::wstring> files;
        // Paths that end in a backslash are folders and are left out: an empty work folder does
        // not count, a file left inside it does.
        for (const auto& [path, value] : SnapshotTree(program + L"bin")) {
            if (path.back() != L'\\') files.push_back(path);
        }
        return files;
    }
};

}  // namespace

// Each link ends in one of the names the program keeps in bin, also in other letter case and with
// trailing dots, which Windows drops when it opens a file: "Config.ini." would reach Config.ini.
TEST(UpdateCheck, LinksNamingTheSystemsOwnFilesInBinAreRefused) {
    ASSERT_TRUE(SharedLoopbackPortal().IsReady()) << SharedLoopbackPortal().Problem();
    CheckFolder check;
    ASSERT_TRUE(check.Prepare());
    // Both files get known contents, so that overwriting them shows in the snapshot as clearly as
    // a new file would.
    ASSERT_TRUE(WriteBytes(check.program + L"bin\\clock.ini", "[clock]\r\ncount=1\r\n"));
    ASSERT_TRUE(WriteBytes(check.program + L"bin\\Log.dat", "log lines"));
    // Taken once, after Prepare and the two writes: every round must leave bin exactly as it was
    // at this point.
    TreeSnapshot before = SnapshotTree(check.program + L"bin");
    for (const char* name :
         {"Config.ini", "clock.ini", "Log.dat", "config.INI", "Config.ini.", "LOG.DAT.."}) {
        SCOPED_TRACE(name);
        // The digest is right for the body: only the name can stop it.
        std::string body = "[hosts]\r\nupdate=http://elsewhere\r\n";
        std::string path = std::string("/own/") + name;
        AddPrivateRoute(check.host, path, body);
        AddPrivateRoute(check.host, kManifestPath,
                        check.Manifest(Utf8(check.host.base) + path, check.Md5Of(body)));

        EXPECT_EQ(CheckReleaseManifest(check.program).outcome, UpdateCheckOutcome::kNothingToDo);
        // No request at all: the link is refused by its name before anything is downloaded.
        EXPECT_EQ(CountPrivateRequests(check.host, path), 0);
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(check.program + L"bin")), "");
        EXPECT_TRUE(ReadPendingUpdate(check.ini).archiveName.IsEmpty());
    }
}

TEST(UpdateCheck, LinksNamingADeviceAreRefused) {
    ASSERT_TRUE(SharedLoopbackPortal().IsReady()) << SharedLoopbackPortal().Problem();
    CheckFolder check;
    ASSERT_TRUE(check.Prepare());
    TreeSnapshot before = SnapshotTree(check.program + L"bin");
    // Neither letter case nor an extension turns a device name into an ordinary one: nul.zip still
    // counts as NUL.
    for (const char* name : {"CON", "nul.zip", "Com1.zip", "LPT0"}) {
        SCOPED_TRACE(name);
        std::string archive = MakeZip({{"Velbox.exe", "client 2"}});
        std::string path = std::string("/dev/") + name;
        AddPrivateRoute(check.host, path, archive);
        AddPrivateRoute(check.host, kManifestPath, check.Manifest(Utf8(check.host.base) + path, check.Md5Of(archive)));

        EXPECT_EQ(CheckReleaseManifest(check.program).outcome, UpdateCheckOutcome::kNothingToDo);
        // The archive and its digest are right, so a request here would mean that the name was not
        // looked at before the download.
        EXPECT_EQ(CountPrivateRequests(check.host, path), 0);
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(check.program + L"bin")), "");
        EXPECT_TRUE(ReadPendingUpdate(check.ini).archiveName.IsEmpty());
    }
}

TEST(UpdateCheck, ATransferCutShortIsNeverTakenForTheWholeFile) {
    ASSERT_TRUE(SharedLoopbackPortal().IsReady()) << SharedLoopbackPortal().Problem();
    CheckFolder check;
    ASSERT_TRUE(check.Prepare());
    // The transfer below is cut at 30000 bytes, so the archive has to stay longer than that.
    std::string archive = MakeZip({{"Velbox.exe", std::string(40000, 'n')}});
    std::string md5 = check.Md5Of(archive);

    // The archive cut short: its digest cannot match, and nothing of it stays.
    AddPrivateRoute(check.host, kManifestPath, check.Manifest(Utf8(check.host.base) + kArchivePath, md5));
    AddPrivateTruncatedRoute(check.host, kArchivePath, archive, 30000);
    EXPECT_EQ(CheckReleaseManifest(check.program).outcome, UpdateCheckOutcome::kFailed);
    EXPECT_EQ(CountPrivateRequests(check.host, kArchivePath), 1);
    // Config.ini alone is left: neither a part of the archive nor a downloaded manifest stays in
    // bin or below it.
    EXPECT_EQ(check.FilesOfBin(), std::vector<std::wstring>{L"Config.ini"});
    EXPECT_TRUE(ReadPendingUpdate(check.ini).archiveName.IsEmpty());

    // A manifest cut short in its digest: without the length check the
    // shortened digest reads as a whole one and the archive is fetched
    // and judged by it.
    std::string manifest = check.Manifest(Utf8(check.host.base) + "/rel/second.zip", md5);
    // A path of its own, so that its request count starts at zero after the first half of the
    // test.
    AddPrivateRoute(check.host, "/rel/second.zip", archive);
    // The manifest ends in 32 digest digits and a line end. Ten bytes less removes the line end
    // and eight digits, which leaves a digest of 24.
    AddPrivateTruncatedRoute(check.host, kManifestPath, manifest, static_cast<int>(manifest.size()) - 10);
    // A manifest that did not arrive whole counts as nothing to do, whereas the broken archive
    // above was a failure.
    EXPECT_EQ(CheckReleaseManifest(check.program).outcome, UpdateCheckOutcome::kNothingToDo);
    EXPECT_EQ(CountPrivateRequests(check.host, "/rel/second.zip"), 0);
    EXPECT_EQ(check.FilesOfBin(), std::vector<std::wstring>{L"Config.ini"});
}

TEST(UpdateCheck, ADownloadEndsAtItsWholeTimeLimit) {
    ASSERT_TRUE(SharedLoopbackPortal().IsReady()) << SharedLoopbackPortal().Problem();
    CheckFolder check;
    ASSERT_TRUE(check.Prepare());
    // Large enough that reading it takes many pieces, each of which looks
    // at the limit.
    std::string body(8 * 1024 * 1024, 'x');
    AddPrivateRoute(check.host, "/rel/slow.zip", body);
    CString target = check.folder / L"slow.zip";
    CString url = check.host.base + L"/rel/slow.zip";

    // The third limit is the one under test: at 1 the download gives up and returns 0, at 60000 it
    // completes and returns 1.
    EXPECT_EQ(DownloadToFileWithin(url, target, DownloadLimits{0, 0, 1}), 0);
    EXPECT_EQ(::GetFileAttributesW(target), INVALID_FILE_ATTRIBUTES);
    // Counts the whole program folder, so a partial file left under another name would be noticed
    // too.
    EXPECT_EQ(SnapshotTree(check.folder.Path()).size(), 3u) << "bin, Config.ini and the client only";

    // The same address and target now succeed, which shows that the limit ended the first attempt
    // and not the route.
    EXPECT_EQ(DownloadToFileWithin(url, target, DownloadLimits{0, 0, 60000}), 1);
    EXPECT_EQ(ReadBytes(target).size(), body.size());
}
