// Check mode's manifest, download and verification against the loopback
// update host (each case on a port of its own: the manifest path is fixed).

#include <gtest/gtest.h>

#include "shell/common/PendingUpdate.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/TestFolder.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "updater/FileDigest.h"
#include "updater/UpdateCheck.h"

using namespace updater_test;

namespace {

const char kManifestPath[] = "/brvqtd/start.ini";
const char kArchivePath[] = "/rel/release.zip";

struct Case {
    const char* name;
    const char* version;  // manifest "ver"; the stand-in client is 1.1.0.0
    const char* link;     // null: the private host's archive route
    enum { kRightMd5, kUpperMd5, kWrongMd5, kNoMd5 } md5;
    int archiveStatus;  // HTTP status of the archive route
    bool unreachableHost;
    bool clientMissing;
    UpdateCheckOutcome expected;
    bool archiveFetched;
};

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

TEST_P(UpdateCheckTest, Outcome) {
    const Case& c = GetParam();
    ASSERT_TRUE(SharedLoopbackPortal().IsReady()) << SharedLoopbackPortal().Problem();
    TestFolder folder(L"check");
    CString program = folder.Path() + L"\\";
    ::CreateDirectoryW(program + L"bin", nullptr);
    CString ini = program + L"bin\\Config.ini";
    if (!c.clientMissing) {
        ASSERT_TRUE(::CopyFileW(StandInProgram(), program + L"Velbox.exe", FALSE));
    }

    PrivateHost host = OpenPrivateHost(L"update");
    ASSERT_NE(host.port, 0);
    ::WritePrivateProfileStringW(L"hosts", L"update",
                                 c.unreachableHost ? L"http://127.0.0.1:1" : host.base.GetString(), ini);
    std::string archive = MakeZip({{"Velbox.exe", "client 2"}});
    CString scratch = folder / L"scratch.zip";
    ASSERT_TRUE(WriteBytes(scratch, archive));
    std::string md5 = Utf8(GetFileMd5(scratch));
    if (c.md5 == Case::kUpperMd5) {
        for (char& ch : md5) ch = static_cast<char>(toupper(ch));
    } else if (c.md5 == Case::kWrongMd5) {
        md5[0] = md5[0] == '0' ? '1' : '0';
    }
    std::string link = c.link ? c.link : Utf8(host.base) + kArchivePath;
    std::string manifest = "[main]\r\nver=9.9.9.9\r\n[update]\r\nver=" + std::string(c.version) +
                           "\r\nlink=" + link + "\r\n" + (c.md5 == Case::kNoMd5 ? "" : "Md5=" + md5 + "\r\n");
    AddPrivateRoute(host, kManifestPath, manifest);
    AddPrivateRoute(host, kArchivePath, archive, c.archiveStatus);

    UpdateCheckResult result = CheckReleaseManifest(program);

    EXPECT_EQ(result.outcome, c.expected);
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

INSTANTIATE_TEST_SUITE_P(Manifest, UpdateCheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST(UpdateCheck, AFailedDownloadLeavesTheFilesOfBinAlone) {
    ASSERT_TRUE(SharedLoopbackPortal().IsReady()) << SharedLoopbackPortal().Problem();
    TestFolder folder(L"check");
    CString program = folder.Path() + L"\\";
    ::CreateDirectoryW(program + L"bin", nullptr);
    CString ini = program + L"bin\\Config.ini";
    ASSERT_TRUE(::CopyFileW(StandInProgram(), program + L"Velbox.exe", FALSE));
    PrivateHost host = OpenPrivateHost(L"update");
    ASSERT_NE(host.port, 0);
    ::WritePrivateProfileStringW(L"hosts", L"update", host.base, ini);
    std::string settings = ReadBytes(ini);
    // A manifest whose archive bears the settings file's name, with a digest that does not match.
    AddPrivateRoute(host, kManifestPath,
                    "[update]\r\nver=1.2.0.0\r\nlink=" + Utf8(host.base) +
                        "/r/Config.ini\r\nMd5=0123456789abcdef0123456789abcdef\r\n");
    AddPrivateRoute(host, "/r/Config.ini", "not the settings");

    EXPECT_EQ(CheckReleaseManifest(program).outcome, UpdateCheckOutcome::kFailed);
    EXPECT_EQ(ReadBytes(ini), settings);
    // Nothing of the download is left in bin.
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(program + L"bin\\*", &found);
    int files = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    EXPECT_EQ(files, 1);
}
