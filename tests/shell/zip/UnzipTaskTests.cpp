// Whole-archive extraction: trees, names, attributes and times on disk,
// hostile names, and the updater's walk that stops at the first failure.

#include <gtest/gtest.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "ZipTestSupport.h"
#include "framework/Handles.h"
#include "shell/zip/UnzipTask.h"
#include "shell/zip/ZipFolders.h"

namespace {

// Extracts fixture archives into work folders and compares what lands on disk with the source tree
// or with fixed contents, attributes and times. ExtractAll is expected to go on past entries that
// fail and still return 1, while ExtractAllStopOnFailure returns 0 at the first failing entry. The
// CUnzipTask passed in carries the state the tests look at afterwards: the last result, the last
// entry and a handle that is null again once the walk is over. Where one entry's own code matters,
// the archive is opened again through the reader functions, with the base folder set before the
// entry is extracted.
constexpr long long kMTime = 1500000000;  // as make_zip_fixtures.py writes them
constexpr long long kATime = 1600000000;
// Has a backslash because it is compared with paths on disk; inside the archives the same name is
// stored with "/".
const wchar_t kChineseFile[] = L"\x4E2D\x6587\x76EE\x5F55\\\x6587\x4EF6.txt";  // 中文目录\文件.txt

// Both times stay 0 when the file cannot be opened, so a missing file shows up as a mismatch
// against a real time.
struct FileTimes {
    ULONGLONG modification = 0, access = 0;
};

FileTimes TimesOf(const CString& path) {
    FileTimes times;
    // FILE_READ_ATTRIBUTES is enough for GetFileTime and reads no data, so looking at the access
    // time does not move it. FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well as
    // a file.
    UniqueHandle file(::CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILETIME created, accessed, modified;
    if (file && ::GetFileTime(file.Get(), &created, &accessed, &modified)) {
        times.modification = AsNumber(modified);
        times.access = AsNumber(accessed);
    }
    return times;
}

// A failed ASSERT leaves this helper but not the test that called it, so the remaining files of a
// tree are still compared.
void ExpectSameContent(const CString& expected, const CString& actual) {
    std::string want, got;
    ASSERT_TRUE(ReadBytes(expected, want)) << Narrow(expected);
    ASSERT_TRUE(ReadBytes(actual, got)) << Narrow(actual);
    // Compared inside EXPECT_TRUE so that a failure prints the two paths and not the whole
    // contents of both files.
    EXPECT_TRUE(want == got) << Narrow(actual) << " differs from " << Narrow(expected);
}

}  // namespace

TEST(UnzipTask, ExtractsInfoZipTreeAsItWasZipped) {
    TestFolder work(L"zip");
    CUnzipTask job;
    ASSERT_EQ(CUnzipTask::ExtractAll(work.Dir(), job, FixturePath(L"infozip_tree.zip")), 1);
    EXPECT_EQ(job.m_handle, nullptr);

    // Times first: reading a file may move its access time.
    FileTimes timed = TimesOf(work / L"timed.txt");
    EXPECT_EQ(timed.modification, AsNumber(UnixTimeAsFileTime(kMTime)));
    EXPECT_EQ(timed.access, AsNumber(UnixTimeAsFileTime(kATime)));

    // Ends in a separator because the relative paths from ListTree are appended to it directly.
    const CString source = FixturePath(L"src\\infozip\\");
    std::vector<CString> expected = ListTree(source);
    // Comparing the whole lists catches extra files as well as missing ones.
    EXPECT_EQ(ListTree(work.Dir()), expected);
    for (const CString& relative : expected) {
        // ListTree marks a folder with a trailing backslash; such an item has no bytes to compare.
        if (relative[relative.GetLength() - 1] != L'\\')
            ExpectSameContent(source + relative, work.Dir() + relative);
    }
    EXPECT_TRUE(IsFile(work / kChineseFile));
    EXPECT_TRUE(IsFolder(work / L"empty_dir"));
    EXPECT_NE(Attributes(work / L"readonly.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    // The counterpart of the check before it: the read-only bit belongs to its own entry and does
    // not spread to others.
    EXPECT_EQ(Attributes(work / L"timed.txt") & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(UnzipTask, ExtractsPythonTreeWithFoldersAttributesAndTimes) {
    TestFolder work(L"zip");
    // The target folder is made when missing, with its parents.
    const CString target = work / L"new\\deeper\\";
    CUnzipTask job;
    ASSERT_EQ(CUnzipTask::ExtractAll(target, job, FixturePath(L"python_tree.zip")), 1);

    FileTimes ut = TimesOf(target + L"ut_times.txt");
    EXPECT_EQ(ut.modification, AsNumber(UnixTimeAsFileTime(kMTime)));
    EXPECT_EQ(ut.access, AsNumber(UnixTimeAsFileTime(kATime)));
    // The expected time comes from the reader and not from a constant: a DOS time is local time,
    // so its UTC value depends on the time zone of the machine.
    stZipEntry dosEntry{};
    {
        ZipReaderHandle* handle = OpenZipReader(FixturePath(L"python_tree.zip"));
        ASSERT_TRUE(handle);
        // Needs no upper bound: the index after the last entry makes GetZipEntry return an error,
        // and the ASSERT then ends the test.
        for (int i = 0;; ++i) {
            ASSERT_EQ(GetZipEntry(dosEntry, handle, i), kZipOk);
            if (CString(dosEntry.name) == L"dos_time.txt") break;
        }
        CloseZipReader(handle);
    }
    EXPECT_EQ(TimesOf(target + L"dos_time.txt").modification, AsNumber(dosEntry.modificationTime));

    // In the order ListTree gives, since vectors compare item by item: each folder stands directly
    // before its contents.
    std::vector<CString> expected = {
        L"a\\",
        L"a\\b\\",
        L"a\\b\\c.txt",
        L"a\\b\\d\\",
        L"a\\b\\d\\e.txt",
        L"bare_dir\\",
        L"dos_time.txt",
        L"empty.txt",
        L"empty_dir\\",
        L"random_deflated.bin",
        L"random_stored.bin",
        L"readonly_dos.txt",
        L"top.txt",
        L"ut_times.txt",
        L"\x4E2D\x6587\x76EE\x5F55\\",
        kChineseFile,
    };
    EXPECT_EQ(ListTree(target), expected);
    EXPECT_EQ(ReadBytes(target + L"a\\b\\c.txt"), "nested c\n");
    EXPECT_EQ(ReadBytes(target + kChineseFile), "\xE4\xB8\xAD\xE6\x96\x87\xE5\x86\x85\xE5\xAE\xB9\n");
    EXPECT_EQ(ReadBytes(target + L"a\\b\\d\\e.txt").size(), 300000u);
    EXPECT_EQ(ReadBytes(target + L"random_stored.bin").size(), 200000u);
    EXPECT_EQ(ReadBytes(target + L"empty.txt"), "");
    // Masked to the two bits under test, because the file system may set others on a new file.
    EXPECT_EQ(Attributes(target + L"readonly_dos.txt") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
}

TEST(UnzipTask, ExtractsIntoAFolderWithChineseName) {
    TestFolder work(L"zip");
    // The walk has to supply the separator itself. Without it, d.txt would be written beside the
    // folder, with the folder's name as the front of its own name.
    const CString target = work / L"\x76EE\x6807";  // 目标, without a trailing separator
    CUnzipTask job;
    ASSERT_EQ(CUnzipTask::ExtractAll(target, job, FixturePath(L"stop.zip")), 1);
    EXPECT_EQ(ReadBytes(target + L"\\d.txt"), "new d.txt\n");
}

// A read-only file stays as it is when the same archive is extracted again:
// that entry fails, the others are written, and the walk still reports 1.
TEST(UnzipTask, ReadOnlyFileIsNotReplacedOnTheNextExtraction) {
    TestFolder work(L"zip");
    CUnzipTask job;
    ASSERT_EQ(CUnzipTask::ExtractAll(work.Dir(), job, FixturePath(L"python_tree.zip")), 1);
    // Checks the starting point: unless the first extraction set the read-only bit, the second
    // would have nothing to refuse.
    ASSERT_NE(Attributes(work / L"readonly_dos.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    ::DeleteFileW(work / L"top.txt");
    {
        // The handle shares nothing, so it is confined to this block; if it were still open, the
        // second extraction could not write c.txt.
        UniqueHandle changed(
            ::CreateFileW(work / L"a\\b\\c.txt", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr));
        DWORD written = 0;
        ::WriteFile(changed.Get(), "changed", 7, &written, nullptr);
    }

    // Three starting states meet in this run: top.txt is gone and must come back, c.txt was
    // changed and must be overwritten, and readonly_dos.txt must be left alone.
    EXPECT_EQ(CUnzipTask::ExtractAll(work.Dir(), job, FixturePath(L"python_tree.zip")), 1);
    EXPECT_EQ(ReadBytes(work / L"top.txt"), "top\n");
    EXPECT_EQ(ReadBytes(work / L"a\\b\\c.txt"), "nested c\n");
    EXPECT_EQ(ReadBytes(work / L"readonly_dos.txt"), "read only\n");

    // The walk's return value does not tell which entry failed, so the read-only one is extracted
    // once more on its own to see its code.
    ZipReaderHandle* handle = OpenZipReader(FixturePath(L"python_tree.zip"));
    ASSERT_TRUE(handle);
    ASSERT_EQ(SetZipBaseFolder(handle, work.Dir()), kZipOk);
    stZipEntry entry;
    // Index -1 asks about the archive and not about an entry: the number of entries comes back in
    // entry.index.
    int count = GetZipEntry(entry, handle, -1) == kZipOk ? entry.index : 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(GetZipEntry(entry, handle, i), kZipOk);
        if (CString(entry.name) == L"readonly_dos.txt") {
            EXPECT_EQ(UnzipZipEntry(handle, i, entry.name), kZipCannotOpen);
        }
    }
    CloseZipReader(handle);
}

TEST(UnzipTask, WalkDoesNotStartWithoutArchiveOrFolder) {
    TestFolder work(L"zip");
    CUnzipTask job;
    // No archive: the target folder is not made.
    EXPECT_EQ(CUnzipTask::ExtractAll(work / L"target", job, FixturePath(L"missing.zip")), 0);
    EXPECT_FALSE(IsFolder(work / L"target"));
    // An empty folder text is refused even though the archive is good, and an empty archive text
    // even though the folder is good.
    EXPECT_EQ(CUnzipTask::ExtractAll(L"", job, FixturePath(L"stop.zip")), 0);
    EXPECT_EQ(CUnzipTask::ExtractAll(work.Dir(), job, L""), 0);
    EXPECT_EQ(CUnzipTask::ExtractAll(work.Dir(), job, FixturePath(L"not_a_zip.zip")), 0);
    EXPECT_EQ(CUnzipTask::ExtractAll(work.Dir(), job, FixturePath(L"truncated.zip")), 0);
    // This fixture path is a folder, so it exists but cannot be read as an archive.
    EXPECT_EQ(CUnzipTask::ExtractAll(work.Dir(), job, FixturePath(L"src")), 0);
    EXPECT_EQ(job.m_handle, nullptr);
    // Covers the calls that were given an existing folder: a refused archive must not leave
    // anything in it.
    EXPECT_TRUE(ListTree(work.Dir()).empty());
}

// Damaged entries do not stop the client's walk, and leave nothing behind.
TEST(UnzipTask, DamagedEntriesAreSkipped) {
    TestFolder work(L"zip");
    CUnzipTask job;
    EXPECT_EQ(CUnzipTask::ExtractAll(work.Dir(), job, FixturePath(L"crc_mismatch.zip")), 1);
    // The return value 1 says that the walk reached the end, not that each entry was written; a
    // caller who needs more has this code, which speaks for the last entry alone.
    EXPECT_EQ(job.m_result, kZipDataError);  // the last entry's result
    EXPECT_EQ(ListTree(work.Dir()), std::vector<CString>{L"good.txt"});
}

// Nothing an archive names may land outside the folder it is extracted into.
TEST(UnzipTask, HostileNamesStayInsideTheTarget) {
    // make_zip_fixtures.py points one drive-letter name at this very sandbox.
    const CString sandbox = MakeWorkFolder(L"hostile");
    // One level below the sandbox, so that a name climbing one step out of the target would land
    // in the sandbox, where the listing at the end of the test finds it.
    const CString target = sandbox + L"target\\";
    // The archive's entries in order: raw name, where it lands below the
    // target (null: refused), and UnzipZipEntry's code.
    struct Outcome {
        // Also the expected content: each file in this archive that is read back in the loop holds
        // its own raw name as its bytes.
        const char* raw;
        // Parent steps take everything before them along: "sub/../../embedded_fwd.txt" lands as
        // embedded_fwd.txt directly in the target. The last row is null although it succeeds,
        // because its path depends on the sandbox; it is checked after the loop.
        const wchar_t* relative;
        DWORD code;
    } outcomes[] = {
        {"C:\\x\\a.txt", L"x\\a.txt", kZipOk},
        {"C:/drive_fwd.txt", L"drive_fwd.txt", kZipOk},
        {"\\lead_back.txt", L"lead_back.txt", kZipOk},
        {"/lead_fwd.txt", L"lead_fwd.txt", kZipOk},
        {"//double_lead.txt", L"double_lead.txt", kZipOk},
        {"\\\\server\\share\\unc.txt", L"server\\share\\unc.txt", kZipOk},
        {"../up_fwd.txt", L"up_fwd.txt", kZipOk},
        {"..\\up_back.txt", L"up_back.txt", kZipOk},
        {"../../up_two.txt", L"up_two.txt", kZipOk},
        {"sub/../../embedded_fwd.txt", L"embedded_fwd.txt", kZipOk},
        {"sub\\..\\..\\embedded_back.txt", L"embedded_back.txt", kZipOk},
        {"sub/..\\../mixed.txt", L"mixed.txt", kZipOk},
        {"keep/sub\\..\\..\\..\\deep.txt", L"deep.txt", kZipOk},
        {"name:stream.txt", L"name_stream.txt", kZipOk},
        {"dir/C:/inner_drive.txt", L"dir\\C_\\inner_drive.txt", kZipOk},
        {"a/./dot.txt", L"a\\dot.txt", kZipOk},
        {"CON", nullptr, kZipCannotOpen},
        {"con.txt", nullptr, kZipCannotOpen},
        {"sub/NUL/x.txt", nullptr, kZipCannotOpen},
        {"LPT1", nullptr, kZipCannotOpen},
        {"COM1.log", nullptr, kZipCannotOpen},
        {"..", nullptr, kZipCannotOpen},
        {"trailing/..", nullptr, kZipCannotOpen},
        {"...", nullptr, kZipCannotOpen},
        {".. /dotdot_space.txt", nullptr, kZipCannotOpen},
        {"../escape_dir/", L"escape_dir\\", kZipOk},
        // Windows would write these under names without their last dot or blank.
        {"dot_end.txt.", nullptr, kZipCannotOpen},
        {"space_end.txt ", nullptr, kZipCannotOpen},
        {"dot_dir./x.txt", nullptr, kZipCannotOpen},
        {"space_dir /x.txt", nullptr, kZipCannotOpen},
        {"Z:<sandbox>\\drive_sandbox.txt", nullptr, kZipOk},
    };
    CUnzipTask job;
    // Returns 1 although many of the names are refused, as with other failing entries in this
    // walk.
    ASSERT_EQ(CUnzipTask::ExtractAll(target, job, FixturePath(L"hostile.zip")), 1);

    // Each entry once more on its own, for its code.
    ZipReaderHandle* handle = OpenZipReader(FixturePath(L"hostile.zip"));
    ASSERT_TRUE(handle);
    ASSERT_EQ(SetZipBaseFolder(handle, target), kZipOk);
    stZipEntry entry;
    ASSERT_EQ(GetZipEntry(entry, handle, -1), kZipOk);
    // Rows and entries are matched by position alone, so the counts must agree before outcomes[i]
    // is read.
    ASSERT_EQ(entry.index, static_cast<int>(sizeof outcomes / sizeof outcomes[0]));
    for (int i = 0; i < entry.index; ++i) {
        const Outcome& o = outcomes[i];
        stZipEntry described;
        ASSERT_EQ(GetZipEntry(described, handle, i), kZipOk) << o.raw;
        EXPECT_EQ(UnzipZipEntry(handle, i, described.name), o.code) << o.raw;
        // The null test comes first, since wcslen needs a real string. A trailing backslash marks
        // a row that expects a folder, which has no content to read.
        if (o.relative && o.relative[wcslen(o.relative) - 1] == L'\\') {
            EXPECT_TRUE(IsFolder(target + o.relative)) << o.raw;
        } else if (o.relative) {
            EXPECT_EQ(ReadBytes(target + o.relative), o.raw) << o.raw;
        }
    }
    CloseZipReader(handle);

    // The sandbox drive path, kept below the target without its drive.
    EXPECT_EQ(ReadBytes(target + sandbox.Mid(3) + L"drive_sandbox.txt"),
              Narrow(sandbox.Left(sandbox.GetLength() - 1)) + "\\drive_sandbox.txt");
    // Nothing but the target folder stands in the sandbox, and no device
    // name or parent step below it.
    for (const CString& path : ListTree(sandbox)) {
        // Seven is the length of "target\". The target folder itself is listed as exactly that
        // text, so it passes as well.
        EXPECT_EQ(path.Left(7), L"target\\") << "outside the target: " << Narrow(path);
        // For a folder the path ends in the backslash, which leaves this name empty; the two
        // device-name checks therefore look at files.
        CString name = path.Mid(path.ReverseFind(L'\\') + 1);
        EXPECT_NE(name.CompareNoCase(L"CON"), 0) << Narrow(path);
        EXPECT_NE(name.CompareNoCase(L"con.txt"), 0) << Narrow(path);
        // Searches for the names without their last dot or blank, which is the form Windows would
        // have put on disk had such an entry been written.
        EXPECT_EQ(path.Find(L"_end.txt"), -1) << Narrow(path);
        EXPECT_EQ(path.Find(L"dot_dir"), -1) << Narrow(path);
        EXPECT_EQ(path.Find(L"space_dir"), -1) << Narrow(path);
    }
    RemoveFolderTree(sandbox);
}

// The updater's walk: progress after each entry, and a stop at the first
// entry that cannot be written, leaving earlier entries written and later
// ones untouched.
TEST(UnzipTask, StopOnFailureStopsAtAFileHeldOpen) {
    TestFolder work(L"zip");
    // Gives both files known old content, so that the checks at the end can tell an untouched file
    // from a written one.
    for (const wchar_t* name : {L"c.txt", L"d.txt"}) {
        // Closed at the end of each round; c.txt could not be opened without sharing below while
        // this handle was still open.
        UniqueHandle old(::CreateFileW(work / name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        ::WriteFile(old.Get(), "old\n", 4, &written, nullptr);
    }
    std::vector<std::pair<int, int>> reports;
    CUnzipTask job;
    {
        // Held open without sharing, as a running program's file may be.
        UniqueHandle held(
            ::CreateFileW(work / L"c.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(CUnzipTask::ExtractAllStopOnFailure(
                      work.Dir(), job, FixturePath(L"stop.zip"),
                      [&](int done, int total) { reports.emplace_back(done, total); }),
                  0);
    }
    EXPECT_EQ(job.m_result, kZipCannotOpen);
    // The entries are a.txt, b.txt, c.txt and d.txt, so index 2 is c.txt, the file held open.
    EXPECT_EQ(job.m_entry.index, 2);
    EXPECT_EQ(job.m_handle, nullptr);
    // The first report comes before any entry is written. Then a.txt gives (1, 4) and b.txt gives
    // (2, 4); the failing c.txt gives no report of its own.
    std::vector<std::pair<int, int>> expectedReports = {{0, 4}, {1, 4}, {2, 4}};
    EXPECT_EQ(reports, expectedReports);
    EXPECT_EQ(ReadBytes(work / L"a.txt"), "new a.txt\n");
    EXPECT_EQ(ReadBytes(work / L"b.txt"), "new b.txt\n");
    // c.txt keeps its content because it could not be opened, d.txt because the walk never came to
    // it.
    EXPECT_EQ(ReadBytes(work / L"c.txt"), "old\n");
    EXPECT_EQ(ReadBytes(work / L"d.txt"), "old\n");
}

TEST(UnzipTask, StopOnFailureReportsEveryEntry) {
    TestFolder work(L"zip");
    std::vector<std::pair<int, int>> reports;
    CUnzipTask job;
    EXPECT_EQ(
        CUnzipTask::ExtractAllStopOnFailure(work.Dir(), job, FixturePath(L"stop.zip"),
                                            [&](int done, int total) { reports.emplace_back(done, total); }),
        1);
    // Four entries give five reports, since the walk also reports 0 at the start; the last pair
    // has both numbers equal.
    std::vector<std::pair<int, int>> expectedReports = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(reports, expectedReports);
    EXPECT_EQ(ReadBytes(work / L"d.txt"), "new d.txt\n");
    // A damaged entry stops the walk as well; no progress callback is needed.
    EXPECT_EQ(
        CUnzipTask::ExtractAllStopOnFailure(work.Dir(), job, FixturePath(L"crc_mismatch.zip"), nullptr), 0);
    EXPECT_EQ(job.m_result, kZipDataError);
    // Entry 0 was extracted without trouble, so the walk ends at the second entry and leaves its
    // index here.
    EXPECT_EQ(job.m_entry.index, 1);
    // An archive that cannot be opened gives the same 0 as a failing entry.
    EXPECT_EQ(CUnzipTask::ExtractAllStopOnFailure(work.Dir(), job, FixturePath(L"missing.zip"), nullptr), 0);
}

TEST(ZipFolders, MakeFoldersParentsFirst) {
    TestFolder work(L"zip");
    // The base folder does not exist yet and is made along with the rest. Both kinds of separator
    // divide the relative part, and a trailing one adds no further folder.
    EnsureFolderChain(work / L"base\\", L"a/b\\c/");
    EXPECT_TRUE(IsFolder(work / L"base\\a\\b\\c"));
    // With a null base the second argument is taken as a complete path.
    EnsureFolderChain(nullptr, work / L"base\\x");
    EXPECT_TRUE(IsFolder(work / L"base\\x"));

    EXPECT_TRUE(FolderExists(work.Dir()));
    EXPECT_TRUE(FolderExists(work / L"base"));
    EXPECT_FALSE(FolderExists(work / L"none"));
    EXPECT_FALSE(FolderExists(L""));
    // The return value tells whether something new was made: a chain that is already complete
    // gives false, while one\two\four gives true although its first two folders exist by then.
    EXPECT_TRUE(CreateFolderChain(work / L"one\\two\\three"));
    EXPECT_TRUE(FolderExists(work / L"one\\two\\three"));
    EXPECT_FALSE(CreateFolderChain(work / L"one\\two\\three"));  // already there
    EXPECT_TRUE(CreateFolderChain(work / L"one\\two\\four\\"));
    // A file is no folder.
    UniqueHandle file(::CreateFileW(work / L"file", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    file.Reset();
    EXPECT_FALSE(FolderExists(work / L"file"));
}
