// The handle-based reader: opening, listing, attributes and times, and the
// result codes of damaged, encrypted and unsupported entries. Archives come
// from make_zip_fixtures.py (the zip_fixtures test runs it first).

#include <gtest/gtest.h>

#include <map>

#include "ZipTestSupport.h"
#include "shell/zip/ZipReader.h"

namespace {

// Tests the archive reader from its pure helpers, which turn zip attributes and times into Windows
// values, up to whole archives opened by handle. GetZipEntry describes an entry by index, or gives
// the number of entries for index -1; UnzipZipEntry writes one below the folder set with
// SetZipBaseFolder. The codes of describing and extracting are checked apart, since an entry can
// be listed without trouble and still fail to extract. Extra-field bytes for the time tests are
// built by hand, and times are compared as 64-bit numbers.
constexpr long long kMTime = 1500000000;  // as make_zip_fixtures.py writes them
constexpr long long kATime = 1600000000;
constexpr long long kCTime = 1400000000;

// The DOS time 2019-06-15 10:20:30 read as local time, in UTC.
FILETIME DosFixtureTimeUtc() {
    // Zeroed first, so the milliseconds are 0; a DOS time has no such part, and a leftover value
    // would spoil the exact comparison.
    SYSTEMTIME clock{};
    clock.wYear = 2019;
    clock.wMonth = 6;
    clock.wDay = 15;
    clock.wHour = 10;
    clock.wMinute = 20;
    clock.wSecond = 30;
    FILETIME local{}, utc{};
    ::SystemTimeToFileTime(&clock, &local);
    ::LocalFileTimeToFileTime(&local, &utc);
    // Depends on the machine's time zone, which is why the expected value is computed here and not
    // written as a constant.
    return utc;
}

// Opens a fixture archive and closes it at the end of the test.
class Archive {
public:
    // The handle is null when the archive cannot be opened, so a test asserts Get() before it uses
    // anything else.
    explicit Archive(const wchar_t* name) : m_handle(OpenZipReader(FixturePath(name))) {}
    ~Archive() {
        if (m_handle) CloseZipReader(m_handle);
    }
    ZipReaderHandle* Get() const { return m_handle; }
    // Gives -1 when the count cannot be read, which also makes the loops over Count() below run
    // zero times.
    int Count() const {
        stZipEntry entry;
        return GetZipEntry(entry, m_handle, -1) == kZipOk ? entry.index : -1;
    }
    // Every entry by name; entries that cannot be described are left out.
    std::map<CString, stZipEntry> Entries() const {
        // Two entries with the same name would share one place, the later replacing the earlier. A
        // map as large as Count() therefore shows that each entry could be described and that no
        // name occurs twice.
        std::map<CString, stZipEntry> entries;
        for (int i = 0; i < Count(); ++i) {
            stZipEntry entry;
            if (GetZipEntry(entry, m_handle, i) == kZipOk) entries[entry.name] = entry;
        }
        return entries;
    }
    // Compares the name exactly, case and "/" included, and returns the first match, or -1 when
    // there is none.
    int IndexOf(const wchar_t* name) const {
        for (int i = 0; i < Count(); ++i) {
            stZipEntry entry;
            if (GetZipEntry(entry, m_handle, i) == kZipOk && CString(entry.name) == name) return i;
        }
        return -1;
    }

private:
    ZipReaderHandle* m_handle;
};

// Builds one "UT" extra block: two tag bytes, a two-byte size, a flags byte, then four bytes for
// each time. declaredSize replaces the true size, so a test can make the block claim more or less
// than it holds. The long long constants may stand in the int list because the compiler can see
// that their values fit.
std::vector<unsigned char> UtBlock(unsigned char flags, std::initializer_list<int> times,
                                   int declaredSize = -1) {
    std::vector<unsigned char> block = {'U', 'T', 0, 0, flags};
    // The size covers what follows the four header bytes: 1 for the flags plus 4 for each time.
    // Two times give 9, in a block of 13 bytes altogether.
    int size = declaredSize >= 0 ? declaredSize : 1 + 4 * static_cast<int>(times.size());
    block[2] = static_cast<unsigned char>(size & 0xFF);
    block[3] = static_cast<unsigned char>(size >> 8);
    for (int t : times) {
        // Lowest byte first, as in the size above. A negative time keeps its two's complement
        // form: -86400 is 0xFFFEAE80 and is stored as 80 AE FE FF.
        for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<unsigned char>(t >> shift));
    }
    return block;
}

}  // namespace

TEST(ZipAttributes, FromHostAndExternalAttributes) {
    struct Case {
        // The high byte names the host: 0x031E is host 3 and 0x0B14 is host 11. The low byte plays
        // no part in these expectations.
        unsigned versionMadeBy;
        DWORD external;
        // For DOS-style hosts the bits pass straight through, so 0x21 is read-only plus archive,
        // but 0x80 is not passed on and leaves 0. For the others the archive bit is set in each
        // row, and a mode without write permission means read-only: 0644 is writable, while 0444
        // and an empty mode are not.
        DWORD expected;
    } cases[] = {
        // DOS-style hosts: FAT 0, Macintosh 7, NTFS 11, VFAT 14 carry the bits themselves.
        {0x0014, 0x21, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {0x0B14, 0x16, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY},
        {0x0714, 0x20, FILE_ATTRIBUTE_ARCHIVE},
        {0x0E14, 0x10, FILE_ATTRIBUTE_DIRECTORY},
        {0x0014, 0x80, 0},
        // Unix and other hosts: a mode in the high word.
        {0x031E, 0100644u << 16, FILE_ATTRIBUTE_ARCHIVE},
        {0x031E, 0100444u << 16, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {0x031E, (040755u << 16) | 0x10, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY},
        {0x031E, 0, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {0x1314, 0100600u << 16, FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZipAttributesToWindows(c.versionMadeBy, c.external), c.expected)
            << std::hex << c.versionMadeBy << " " << c.external;
    }
}

TEST(ZipTimes, UnixTimesFromTheLocalExtraField) {
    const ULONGLONG m = AsNumber(UnixTimeAsFileTime(kMTime));
    const ULONGLONG a = AsNumber(UnixTimeAsFileTime(kATime));
    const ULONGLONG c = AsNumber(UnixTimeAsFileTime(kCTime));
    // A marker put into all three times beforehand; finding it again proves that a time missing
    // from the field was left alone.
    const ULONGLONG untouched = 42;
    const std::vector<unsigned char> otherBlock = {'x', 'y', 3, 0, 1, 2, 3};
    struct Case {
        const char* what;
        // Two rows have sizes that do not fit. With 13 declared but only 5 bytes present, the
        // first time is still read and the other two are not. With 5 declared for two times, the
        // second lies beyond the end of the block and is ignored, although its flag is set and its
        // bytes are there.
        std::vector<unsigned char> field;
        bool found;
        ULONGLONG modification, access, creation;
    } cases[] = {
        {"all three, in flag-bit order", UtBlock(7, {kMTime, kATime, kCTime}), true, m, a, c},
        {"modification only", UtBlock(1, {kMTime}), true, m, untouched, untouched},
        {"access only", UtBlock(2, {kATime}), true, untouched, a, untouched},
        {"modification and creation", UtBlock(5, {kMTime, kCTime}), true, m, untouched, c},
        {"block says more than the field holds", UtBlock(7, {kMTime}, 13), true, m, untouched, untouched},
        {"flags say more than the block holds", UtBlock(3, {kMTime, kATime}, 5), true, m, untouched,
         untouched},
        {"before 1970", UtBlock(1, {-86400}), true, AsNumber(UnixTimeAsFileTime(-86400)), untouched,
         untouched},
        {"no UT block", otherBlock, false, untouched, untouched, untouched},
        {"too short for a block", {'U', 'T', 1, 0}, false, untouched, untouched, untouched},
        {"empty", {}, false, untouched, untouched, untouched},
    };
    for (const auto& t : cases) {
        stZipEntry entry{};
        // Set again for each row, so that a time from an earlier row cannot pass as a result of
        // this one.
        entry.modificationTime = entry.accessTime = entry.creationTime =
            FILETIME{static_cast<DWORD>(untouched), 0};
        EXPECT_EQ(ApplyUnixTimesFromExtraField(t.field.data(), t.field.size(), entry), t.found) << t.what;
        EXPECT_EQ(AsNumber(entry.modificationTime), t.modification) << t.what;
        EXPECT_EQ(AsNumber(entry.accessTime), t.access) << t.what;
        EXPECT_EQ(AsNumber(entry.creationTime), t.creation) << t.what;
    }
    // The first UT block counts, also after other blocks.
    std::vector<unsigned char> field = otherBlock;
    // The field now holds the foreign block, a "UT" block with kMTime and a second one with
    // kATime. Reaching the first needs the foreign block's size to be added correctly.
    for (unsigned char byte : UtBlock(1, {kMTime})) field.push_back(byte);
    for (unsigned char byte : UtBlock(1, {kATime})) field.push_back(byte);
    stZipEntry entry{};
    EXPECT_TRUE(ApplyUnixTimesFromExtraField(field.data(), field.size(), entry));
    // Would be kATime if the second block had replaced the first.
    EXPECT_EQ(AsNumber(entry.modificationTime), m);
}

TEST(ZipTimes, DosDateAndTime) {
    // 2019-06-15 10:20:30: date (39 << 9) | (6 << 5) | 15, time (10 << 11) | (20 << 5) | 15.
    FILETIME time = DosDateTimeToFileTime((10 << 11) | (20 << 5) | 15, (39 << 9) | (6 << 5) | 15);
    SYSTEMTIME clock{};
    // The parts are read back with no time-zone step in between, so the function returns the clock
    // as it was written; turning it from local time into UTC is a separate step.
    ASSERT_TRUE(::FileTimeToSystemTime(&time, &clock));
    EXPECT_EQ(clock.wYear, 2019);
    EXPECT_EQ(clock.wMonth, 6);
    EXPECT_EQ(clock.wDay, 15);
    EXPECT_EQ(clock.wHour, 10);
    EXPECT_EQ(clock.wMinute, 20);
    EXPECT_EQ(clock.wSecond, 30);
    // Month 0 and day 0 (a zeroed field) give no date rather than a random one.
    EXPECT_EQ(AsNumber(DosDateTimeToFileTime(0, 0)), 0u);
}

TEST(ZipReader, OpensOnlyZipArchives) {
    struct Case {
        const wchar_t* name;
        bool opens;
    } cases[] = {
        {L"python_tree.zip", true},
        {L"infozip_tree.zip", true},
        {L"with_stub.zip", true},
        {L"not_a_zip.zip", false},
        {L"truncated.zip", false},
        {L"missing.zip", false},
        {L"src", false},
    };
    for (const auto& c : cases) {
        ZipReaderHandle* handle = OpenZipReader(FixturePath(c.name));
        EXPECT_EQ(handle != nullptr, c.opens) << Narrow(c.name);
        // Also runs for the archives that did not open, so it covers a null handle, which is no
        // reader handle.
        EXPECT_EQ(IsZipReaderHandle(handle), c.opens);
        if (handle) {
            EXPECT_EQ(CloseZipReader(handle), kZipOk);
        }
    }
    EXPECT_EQ(OpenZipReader(L""), nullptr);
    EXPECT_EQ(OpenZipReader(nullptr), nullptr);
}

TEST(ZipReader, RejectsBadHandlesAndIndexes) {
    stZipEntry entry;
    EXPECT_EQ(GetZipEntry(entry, nullptr, 0), kZipBadArguments);
    EXPECT_EQ(UnzipZipEntry(nullptr, 0, L"x"), kZipBadArguments);
    EXPECT_EQ(SetZipBaseFolder(nullptr, L"C:\\"), kZipBadArguments);
    EXPECT_EQ(CloseZipReader(nullptr), kZipBadArguments);
    // A handle whose first field does not mark it as a reader. It gets a code of its own, so
    // callers can tell a wrong handle from a null one.
    ZipReaderHandle other{2, nullptr};
    EXPECT_FALSE(IsZipReaderHandle(&other));
    EXPECT_EQ(GetZipEntry(entry, &other, 0), kZipNotReader);
    EXPECT_EQ(UnzipZipEntry(&other, 0, L"x"), kZipNotReader);
    // The object lives on the stack, so closing has to refuse it before releasing anything.
    EXPECT_EQ(CloseZipReader(&other), kZipNotReader);

    Archive archive(L"stop.zip");
    ASSERT_TRUE(archive.Get());
    ASSERT_EQ(GetZipEntry(entry, archive.Get(), -1), kZipOk);
    EXPECT_EQ(entry.index, 4);
    // The archive's own description carries no name, just the count in index.
    EXPECT_EQ(entry.name[0], L'\0');
    // Four entries have the indexes 0 to 3, so 4 is the first one past the end; below zero, only
    // -1 has a meaning.
    EXPECT_EQ(GetZipEntry(entry, archive.Get(), 4), kZipBadArguments);
    EXPECT_EQ(GetZipEntry(entry, archive.Get(), -2), kZipBadArguments);
    EXPECT_EQ(UnzipZipEntry(archive.Get(), 4, L"x"), kZipBadArguments);
    // -1 is a question for GetZipEntry alone; there is no entry to extract for it.
    EXPECT_EQ(UnzipZipEntry(archive.Get(), -1, L"x"), kZipBadArguments);
    EXPECT_EQ(SetZipBaseFolder(archive.Get(), L""), kZipBadArguments);
    // MAX_PATH characters leave no room for the closing NUL within the usual limit, so the text is
    // one character too long.
    EXPECT_EQ(SetZipBaseFolder(archive.Get(), CString(L'a', MAX_PATH)), kZipBadArguments);
}

TEST(ZipReader, WalksEntriesInAnyOrder) {
    Archive archive(L"stop.zip");
    ASSERT_TRUE(archive.Get());
    const wchar_t* names[] = {L"a.txt", L"b.txt", L"c.txt", L"d.txt"};
    // Goes backwards, jumps ahead and asks for the same index twice, so the reader cannot rely on
    // being called in archive order.
    for (int index : {3, 0, 2, 2, 1, 3, 0}) {
        stZipEntry entry;
        ASSERT_EQ(GetZipEntry(entry, archive.Get(), index), kZipOk);
        EXPECT_EQ(entry.index, index);
        EXPECT_STREQ(entry.name, names[index]);
    }
}

TEST(ZipReader, DescribesPythonEntries) {
    Archive archive(L"python_tree.zip");
    ASSERT_TRUE(archive.Get());
    auto entries = archive.Entries();
    EXPECT_EQ(static_cast<int>(entries.size()), archive.Count());

    // UTF-8 name with the UTF-8 flag.
    ASSERT_EQ(entries.count(L"\x4E2D\x6587\x76EE\x5F55/\x6587\x4EF6.txt"), 1u);
    // operator[] adds a fresh entry when the name is missing, and the attribute check then fails;
    // folder names keep the closing "/" they have in the archive.
    EXPECT_EQ(entries[L"a/"].attributes & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(entries[L"empty_dir/"].attributes & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // A folder marked by nothing but its trailing slash is a folder.
    EXPECT_EQ(entries[L"bare_dir/"].attributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(entries[L"readonly_dos.txt"].attributes,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(entries[L"top.txt"].attributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));

    // References into a std::map stay valid while later lookups add entries, so these can be held
    // throughout the test.
    const stZipEntry& stored = entries[L"random_stored.bin"];
    EXPECT_EQ(stored.uncompressedSize, 200000u);
    // A stored entry is not compressed, so both sizes are the same; the deflated text below has to
    // come out smaller.
    EXPECT_EQ(stored.compressedSize, 200000u);
    const stZipEntry& text = entries[L"a/b/d/e.txt"];
    EXPECT_EQ(text.uncompressedSize, 300000u);
    EXPECT_LT(text.compressedSize, text.uncompressedSize);

    const stZipEntry& ut = entries[L"ut_times.txt"];
    EXPECT_EQ(AsNumber(ut.modificationTime), AsNumber(UnixTimeAsFileTime(kMTime)));
    EXPECT_EQ(AsNumber(ut.accessTime), AsNumber(UnixTimeAsFileTime(kATime)));
    EXPECT_EQ(AsNumber(ut.creationTime), AsNumber(UnixTimeAsFileTime(kCTime)));
    const stZipEntry& dos = entries[L"dos_time.txt"];
    // With no Unix times in the entry, the single DOS time serves as modification, access and
    // creation time alike.
    const ULONGLONG dosUtc = AsNumber(DosFixtureTimeUtc());
    EXPECT_EQ(AsNumber(dos.modificationTime), dosUtc);
    EXPECT_EQ(AsNumber(dos.accessTime), dosUtc);
    EXPECT_EQ(AsNumber(dos.creationTime), dosUtc);
}

TEST(ZipReader, DescribesInfoZipEntries) {
    Archive archive(L"infozip_tree.zip");
    ASSERT_TRUE(archive.Get());
    auto entries = archive.Entries();
    EXPECT_EQ(static_cast<int>(entries.size()), archive.Count());
    // UTF-8 name without the UTF-8 flag.
    ASSERT_EQ(entries.count(L"\x4E2D\x6587\x76EE\x5F55/\x6587\x4EF6.txt"), 1u);
    EXPECT_EQ(entries[L"empty_dir/"].attributes & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // Read from a Unix mode without write permission, whereas the Python fixture's read-only entry
    // gives the same two bits.
    EXPECT_EQ(entries[L"readonly.txt"].attributes,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(entries[L"timed.txt"].attributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // Info-ZIP's local "UT" field holds modification and access time.
    const stZipEntry& timed = entries[L"timed.txt"];
    EXPECT_EQ(AsNumber(timed.modificationTime), AsNumber(UnixTimeAsFileTime(kMTime)));
    EXPECT_EQ(AsNumber(timed.accessTime), AsNumber(UnixTimeAsFileTime(kATime)));
}

// Bytes in front of the archive (a self-extractor's stub) move every offset;
// the local extra field is still read from the right place.
TEST(ZipReader, ReadsArchivesBehindAStub) {
    Archive plain(L"python_tree.zip");
    Archive stubbed(L"with_stub.zip");
    ASSERT_TRUE(plain.Get() && stubbed.Get());
    auto expected = plain.Entries();
    auto actual = stubbed.Entries();
    // Must be equal before the loop, which walks the expected names only and would not notice
    // extra ones.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, entry] : expected) {
        // Checked before the lookup, because operator[] would otherwise add the missing name and
        // compare an empty entry.
        ASSERT_EQ(actual.count(name), 1u) << Narrow(name);
        const stZipEntry& other = actual[name];
        EXPECT_EQ(other.attributes, entry.attributes) << Narrow(name);
        EXPECT_EQ(AsNumber(other.modificationTime), AsNumber(entry.modificationTime)) << Narrow(name);
        EXPECT_EQ(AsNumber(other.accessTime), AsNumber(entry.accessTime)) << Narrow(name);
        EXPECT_EQ(AsNumber(other.creationTime), AsNumber(entry.creationTime)) << Narrow(name);
    }
    TestFolder work(L"zip");
    ASSERT_EQ(SetZipBaseFolder(stubbed.Get(), work.Dir()), kZipOk);
    int index = stubbed.IndexOf(L"random_deflated.bin");
    ASSERT_GE(index, 0);
    // Listing shows that the headers are found behind the stub; this shows that the compressed
    // data is found there too.
    EXPECT_EQ(UnzipZipEntry(stubbed.Get(), index, L"random_deflated.bin"), kZipOk);
    std::string content;
    ASSERT_TRUE(ReadBytes(work / L"random_deflated.bin", content));
    EXPECT_EQ(content.size(), 200000u);
}

// Entries the layer cannot extract give their code, and leave no file.
TEST(ZipReader, DamagedEncryptedAndUnsupportedEntries) {
    struct Case {
        const wchar_t* archive;
        const wchar_t* entry;
        // Describing succeeds in each row, even for damaged or encrypted data, because the faults
        // show up only when the content is read.
        DWORD describe;  // GetZipEntry
        // Compression methods the layer does not handle share kZipDataError with damaged data, so
        // this code alone does not tell the two apart. Encryption has its own code, and a bad
        // entry does not spoil its neighbours: zz_open.txt still comes out of the encrypted
        // archive.
        DWORD extract;   // UnzipZipEntry
    } cases[] = {
        {L"crc_mismatch.zip", L"good.txt", kZipOk, kZipOk},
        {L"crc_mismatch.zip", L"bad_stored.txt", kZipOk, kZipDataError},
        {L"crc_mismatch.zip", L"bad_deflated.txt", kZipOk, kZipDataError},
        {L"cut_data.zip", L"cut.txt", kZipOk, kZipDataError},
        {L"garbage_data.zip", L"garbage.txt", kZipOk, kZipDataError},
        {L"encrypted.zip", L"secret.txt", kZipOk, kZipEncrypted},
        {L"encrypted.zip", L"zz_open.txt", kZipOk, kZipOk},
        {L"unsupported.zip", L"plain.txt", kZipOk, kZipOk},
        {L"unsupported.zip", L"bzip2.txt", kZipOk, kZipDataError},
        {L"unsupported.zip", L"lzma.txt", kZipOk, kZipDataError},
    };
    // One folder serves all rows. The entry names differ from row to row, so a file left by one
    // cannot be taken for the result of another.
    TestFolder work(L"zip");
    for (const auto& c : cases) {
        Archive archive(c.archive);
        ASSERT_TRUE(archive.Get()) << Narrow(c.archive);
        ASSERT_EQ(SetZipBaseFolder(archive.Get(), work.Dir()), kZipOk);
        int index = archive.IndexOf(c.entry);
        ASSERT_GE(index, 0) << Narrow(c.entry);
        stZipEntry entry;
        EXPECT_EQ(GetZipEntry(entry, archive.Get(), index), c.describe) << Narrow(c.entry);
        EXPECT_EQ(UnzipZipEntry(archive.Get(), index, entry.name), c.extract) << Narrow(c.entry);
        // The file must exist exactly when extraction reported success, so neither a partial file
        // nor a false success gets through.
        EXPECT_EQ(IsFile(work / c.entry), c.extract == kZipOk) << Narrow(c.entry);
    }
}

TEST(ZipReader, LocalHeaderThatDisagreesWithTheDirectory) {
    Archive archive(L"header_mismatch.zip");
    ASSERT_TRUE(archive.Get());
    TestFolder work(L"zip");
    ASSERT_EQ(SetZipBaseFolder(archive.Get(), work.Dir()), kZipOk);
    stZipEntry entry;
    EXPECT_EQ(GetZipEntry(entry, archive.Get(), 0), kZipOk);
    EXPECT_EQ(UnzipZipEntry(archive.Get(), 0, entry.name), kZipOk);
    // Describing an entry looks at its local header as well as the directory, so the disagreement
    // shows here and not only on extraction.
    EXPECT_EQ(GetZipEntry(entry, archive.Get(), 1), kZipBadLocalHeader);
    // The name is written out because the failed description cannot be relied on to supply it.
    EXPECT_EQ(UnzipZipEntry(archive.Get(), 1, L"mismatch.txt"), kZipBadLocalHeader);
    EXPECT_FALSE(IsFile(work / L"mismatch.txt"));
    // The reader is still usable afterwards.
    EXPECT_EQ(GetZipEntry(entry, archive.Get(), 0), kZipOk);
    // Proves that the struct was filled again after the failed call, with the data of entry 0.
    EXPECT_STREQ(entry.name, L"first.txt");
}
