// bin\clock.ini on the disk: a save that cannot replace the file leaves it as
// it was, a missing folder is made, a file we could not take over whole, or
// whose bytes another program changed since, is kept as clock.ini.bak (never
// over an older copy that has reminders, never twice), or as clock.ini.bak2
// when the backup is held, and a file we could not read at all is never
// replaced.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "alarm/ClockFile.h"
#include "alarm/DueCheck.h"
#include "tests/alarm/HeldFile.h"
#include "tests/support/TestFolder.h"

namespace {

std::vector<stTimeItem> Reminders(std::initializer_list<const wchar_t*> tasks) {
    std::vector<stTimeItem> items;
    for (const wchar_t* task : tasks) {
        stTimeItem item;
        item.strRepeat = kRepeatEveryDay;
        item.strHour = L"08";
        item.strMinute = L"30";
        item.strContent = task;
        item.strId.Format(L"%d", static_cast<int>(items.size() + 1));
        items.push_back(item);
    }
    return items;
}

bool Exists(const CString& path) {
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

class ClockFileTest : public ::testing::Test {
protected:
    TestFolder folder{L"clock"};
    CString path = folder / L"bin\\clock.ini";
};

TEST_F(ClockFileTest, MissingFolderIsMadeAndTheFileReadsBack) {
    CClockFile file(path, 1252);
    EXPECT_TRUE(file.Load().empty());
    EXPECT_FALSE(file.BackupPending()) << "a missing file has nothing to keep";
    ASSERT_TRUE(file.Save(Reminders({L"每一天的任务", L"二"})));
    std::vector<stTimeItem> back = CClockFile(path, 1252).Load();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].strContent == L"每一天的任务");
    EXPECT_TRUE(back[0].strRepeat == kRepeatEveryDay);
    EXPECT_FALSE(Exists(path + L".bak"));
    EXPECT_FALSE(Exists(path + L".new"));
}

// Held so that it cannot be read: what is in it now is unknown, so it counts
// as changed and cannot be kept, and the save waits, even where the system
// would let it be moved over or deleted (delete sharing).
TEST_F(ClockFileTest, FileHeldOpenUnsharedSaveFailsOldBytesIntact) {
    for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_DELETE)}) {
        ::DeleteFileW(path);
        CClockFile file(path, 1252);
        ASSERT_TRUE(file.Save(Reminders({L"old"})));
        std::string before = ReadBytes(path);
        {
            HeldFile held(path, GENERIC_READ, share);
            ASSERT_TRUE(held.IsHeld());
            EXPECT_FALSE(file.Save(Reminders({L"new", L"newer"}))) << share;
            EXPECT_FALSE(file.Save({})) << "deleting the last one fails too " << share;
        }
        EXPECT_EQ(ReadBytes(path), before) << share;
        EXPECT_FALSE(Exists(path + L".new")) << "no scratch file left";
        // The next change saves again and succeeds.
        EXPECT_TRUE(file.Save(Reminders({L"new", L"newer"})));
        EXPECT_EQ(CClockFile(path, 1252).Load().size(), 2u);
        EXPECT_FALSE(Exists(path + L".bak")) << "our own file, only held, is no other version";
    }
}

TEST_F(ClockFileTest, LastReminderDeletedLeavesNoFile) {
    CClockFile file(path, 1252);
    ASSERT_TRUE(file.Save(Reminders({L"one"})));
    ASSERT_TRUE(Exists(path));
    EXPECT_TRUE(file.Save({}));
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(file.Save({})) << "no file is no error";
}

TEST_F(ClockFileTest, UncleanLoadKeepsTheOldFileOnceAsBackup) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    std::string handEdited =
        "[Item_1]\r\nid=1\r\nrepeat=\xD6\xBB\xD2\xBB\xB4\xCE\r\nmin=30\r\n"  // no hou
        "[Item_2]\r\nid=2\r\nrepeat=\xD6\xBB\xD2\xBB\xB4\xCE\r\nhou=09\r\nmin=30\r\ncon=x\r\n";
    ASSERT_TRUE(WriteBytes(path, handEdited));
    CClockFile file(path, 936);
    std::vector<stTimeItem> items = file.Load();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].strRepeat == kRepeatOnce) << "code page 936";
    EXPECT_TRUE(file.BackupPending());
    ASSERT_TRUE(file.Save(items));
    EXPECT_EQ(ReadBytes(path + L".bak"), handEdited);
    EXPECT_FALSE(file.BackupPending());
    // A later save leaves the backup alone.
    ASSERT_TRUE(file.Save(Reminders({L"a", L"b"})));
    EXPECT_EQ(ReadBytes(path + L".bak"), handEdited);
}

TEST_F(ClockFileTest, FileHeldOpenForWritingIsReadAsTheProfileFunctionsRead) {
    const struct {
        DWORD access, share;
    } holders[] = {
        {GENERIC_WRITE, FILE_SHARE_READ},
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {GENERIC_READ, FILE_SHARE_READ},
    };
    ASSERT_TRUE(CClockFile(path, 1252).Save(Reminders({L"one", L"two"})));
    for (const auto& holder : holders) {
        HeldFile held(path, holder.access, holder.share);
        ASSERT_TRUE(held.IsHeld());
        CClockFile file(path, 1252);
        std::vector<stTimeItem> items = file.Load();
        ASSERT_EQ(items.size(), 2u) << std::hex << holder.access << " " << holder.share;
        EXPECT_TRUE(items[1].strContent == L"two");
        EXPECT_FALSE(file.Unread());
        EXPECT_FALSE(file.BackupPending());
    }
}

TEST_F(ClockFileTest, UnreadableFileIsNeverReplacedUntilALoadHasReadIt) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    const std::string original = "[Item_1]\r\nid=1\r\nrepeat=x\r\nhou=01\r\nmin=02\r\ncon=kept\r\n";
    ASSERT_TRUE(WriteBytes(path, original));
    HeldFile held(path, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(held.IsHeld());
    CClockFile file(path, 1252);
    EXPECT_TRUE(file.Load().empty());
    EXPECT_TRUE(file.Unread());
    EXPECT_FALSE(file.BackupPending()) << "nothing read, nothing to keep";
    EXPECT_FALSE(file.Save(Reminders({L"new"})));
    held.Release();
    // Released, but still not read: this list did not come from the file.
    EXPECT_FALSE(file.Save(Reminders({L"new"})));
    EXPECT_FALSE(file.Save({}));
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_FALSE(Exists(path + L".bak"));
    EXPECT_FALSE(Exists(path + L".new"));

    std::vector<stTimeItem> items = file.Load();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].strContent == L"kept");
    EXPECT_FALSE(file.Unread());
    items.push_back(Reminders({L"new"})[0]);
    ASSERT_TRUE(file.Save(items));
    EXPECT_EQ(CClockFile(path, 1252).Load().size(), 2u);
}

TEST_F(ClockFileTest, BackupKeepsAnOlderCopyWithRemindersOverANewerFileWithout) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    const std::string good = WriteClockBytes(Reminders({L"old one", L"old two"}));
    // What is left behind in place of the file, each read as no reminder.
    const std::string empties[] = {"", "\r\n", "[Item_1]\r\nid=1\r\n", "\xFF\xFE"};
    for (const std::string& empty : empties) {
        ASSERT_TRUE(WriteBytes(path + L".bak", good));
        ASSERT_TRUE(WriteBytes(path, empty));
        CClockFile file(path, 1252);
        EXPECT_TRUE(file.Load().empty());
        ASSERT_TRUE(file.BackupPending()) << empty.size();
        ASSERT_TRUE(file.Save(Reminders({L"new"})));
        EXPECT_EQ(ReadBytes(path + L".bak"), good) << empty.size();
        EXPECT_FALSE(file.BackupPending());
        EXPECT_EQ(CClockFile(path, 1252).Load().size(), 1u);
    }
    // Without a good copy the empty one is kept; a damaged file that still
    // holds a reminder replaces an older copy, as it is the newer truth.
    ::DeleteFileW(path + L".bak");
    ASSERT_TRUE(WriteBytes(path, "\r\n"));
    CClockFile first(path, 1252);
    first.Load();
    ASSERT_TRUE(first.Save(Reminders({L"new"})));
    EXPECT_EQ(ReadBytes(path + L".bak"), "\r\n");
    const std::string damaged = "[Item_1]\r\nid=1\r\nrepeat=x\r\nhou=01\r\nmin=02\r\nstray\r\n";
    ASSERT_TRUE(WriteBytes(path + L".bak", good));
    ASSERT_TRUE(WriteBytes(path, damaged));
    CClockFile second(path, 1252);
    ASSERT_EQ(second.Load().size(), 1u);
    ASSERT_TRUE(second.BackupPending());
    ASSERT_TRUE(second.Save(Reminders({L"new"})));
    EXPECT_EQ(ReadBytes(path + L".bak"), damaged);
    // The rule holds at the second name too: with the backup held so that it
    // cannot be read, a file without reminders leaves a second copy that has
    // some as it was, and the save is done.
    ASSERT_TRUE(WriteBytes(path + L".bak2", good));
    ASSERT_TRUE(WriteBytes(path, "\r\n"));
    CClockFile third(path, 1252);
    third.Load();
    {
        HeldFile held(path + L".bak", GENERIC_READ, 0);
        ASSERT_TRUE(held.IsHeld());
        ASSERT_TRUE(third.Save(Reminders({L"new"})));
    }
    EXPECT_EQ(ReadBytes(path + L".bak2"), good);
    EXPECT_EQ(ReadBytes(path + L".bak"), damaged);
}

// Another program rewrites the file while it is read: it has cut it and
// written the first reminder when the read comes, and that part reads as a
// clean file. Completed afterwards, the file is kept whole beside the save.
TEST_F(ClockFileTest, FileReadHalfRewrittenIsKeptWholeByTheNextSave) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    const std::string whole = WriteClockBytes(Reminders({L"A", L"B", L"C"}));
    const std::string firstPart = WriteClockBytes(Reminders({L"A"}));
    ASSERT_EQ(whole.compare(0, firstPart.size(), firstPart), 0) << "a cut after a whole reminder";
    ASSERT_TRUE(WriteBytes(path, whole));
    CClockFile file(path, 1252);
    std::vector<stTimeItem> items;
    {
        HeldFile writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer.IsHeld());
        ASSERT_TRUE(writer.Cut());
        ASSERT_TRUE(writer.Write(firstPart));
        items = file.Load();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_FALSE(file.BackupPending()) << "the part read is clean";
        ASSERT_TRUE(writer.Write(whole.substr(firstPart.size())));
    }
    items.push_back(Reminders({L"new"})[0]);
    ASSERT_TRUE(file.Save(items));
    EXPECT_EQ(ReadBytes(path + L".bak"), whole) << "B and C are kept";
    EXPECT_EQ(CClockFile(path, 1252).Load().size(), 2u);
    // Our own save is no change by another: the next one keeps nothing new.
    ASSERT_TRUE(WriteBytes(path + L".bak", "older"));
    ASSERT_TRUE(file.Save(Reminders({L"x"})));
    ASSERT_TRUE(file.Save(Reminders({L"x", L"y"})));
    EXPECT_EQ(ReadBytes(path + L".bak"), "older");
}

// Another program (an editor, a sync tool, the alarm clock of another
// session on the same folder) writes the file after it was read, or after
// our own last save: the next save keeps that version as the backup.
TEST_F(ClockFileTest, FileChangedByAnotherProgramIsTheBackupAfterTheNextSave) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    const std::string theirs = WriteClockBytes(Reminders({L"theirs one", L"theirs two"}));
    const struct {
        const char* what;
        bool startWithFile;
        bool ownSaveFirst;
    } cases[] = {
        {"changed after the read", true, false},
        {"changed after our own save", true, true},
        {"made after a start without it", false, false},
    };
    for (const auto& c : cases) {
        ::DeleteFileW(path);
        ::DeleteFileW(path + L".bak");
        if (c.startWithFile) {
            ASSERT_TRUE(WriteBytes(path, WriteClockBytes(Reminders({L"ours"}))));
        }
        CClockFile file(path, 1252);
        std::vector<stTimeItem> items = file.Load();
        if (c.ownSaveFirst) {
            items.push_back(Reminders({L"second"})[0]);
            ASSERT_TRUE(file.Save(items)) << c.what;
            EXPECT_FALSE(Exists(path + L".bak")) << c.what;
        }
        ASSERT_TRUE(WriteBytes(path, theirs));
        items.push_back(Reminders({L"new"})[0]);
        ASSERT_TRUE(file.Save(items)) << c.what;
        EXPECT_EQ(ReadBytes(path + L".bak"), theirs) << c.what;
        EXPECT_EQ(CClockFile(path, 1252).Load().size(), items.size()) << c.what;
        EXPECT_FALSE(file.BackupPending()) << c.what;
    }
}

// The version another program left, and the reminders of this run, as the
// tests below start: clock.ini.bak holds an older copy.
class ClockBackupTest : public ClockFileTest {
protected:
    const CString backup = folder / L"bin\\clock.ini.bak";
    const CString second = folder / L"bin\\clock.ini.bak2";
    const std::string older = WriteClockBytes(Reminders({L"older"}));
    const std::string theirs = WriteClockBytes(Reminders({L"theirs one", L"theirs two"}));

    void SetUp() override { ::CreateDirectoryW(folder / L"bin", nullptr); }
    // Loads a file of ours, which another program then replaces with theirs.
    std::vector<stTimeItem> LoadThenChange(CClockFile& file) {
        EXPECT_TRUE(WriteBytes(path, WriteClockBytes(Reminders({L"ours"}))));
        std::vector<stTimeItem> items = file.Load();
        EXPECT_TRUE(WriteBytes(path, theirs));
        items.push_back(Reminders({L"new"})[0]);
        return items;
    }
    bool ScratchLeft() {
        return Exists(path + L".new") || Exists(backup + L".new") || Exists(second + L".new");
    }
};

// Another program (a viewer, a sync tool, a virus scanner) holds the backup
// while the file has changed: the changed version goes to the second name,
// and the user's change is saved at once. The older backup stays whole when
// its name cannot take the new version whole (its scratch file held).
TEST_F(ClockBackupTest, HeldBackupSendsTheVersionToTheSecondNameAndTheSaveIsDone) {
    const struct {
        const char* what;
        const wchar_t* held;
        DWORD access, share;
    } cases[] = {
        {"held for reading", L"bin\\clock.ini.bak", GENERIC_READ, FILE_SHARE_READ},
        {"held unshared", L"bin\\clock.ini.bak", GENERIC_READ, 0},
        {"held for writing", L"bin\\clock.ini.bak", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"its scratch file held", L"bin\\clock.ini.bak.new", GENERIC_READ | GENERIC_WRITE, 0},
    };
    for (const auto& c : cases) {
        ::DeleteFileW(second);
        ASSERT_TRUE(WriteBytes(backup, older));
        CClockFile file(path, 1252);
        std::vector<stTimeItem> items = LoadThenChange(file);
        const CString heldPath = folder / c.held;
        if (!Exists(heldPath)) {
            ASSERT_TRUE(WriteBytes(heldPath, "another program's"));
        }
        {
            HeldFile held(heldPath, c.access, c.share);
            ASSERT_TRUE(held.IsHeld()) << c.what;
            EXPECT_TRUE(file.Save(items)) << c.what;
            EXPECT_EQ(CClockFile(path, 1252).Load().size(), 2u) << c.what;
            EXPECT_EQ(ReadBytes(second), theirs) << c.what;
        }
        EXPECT_EQ(ReadBytes(backup), older) << c.what;
        ::DeleteFileW(backup + L".new");
        EXPECT_FALSE(ScratchLeft()) << c.what;
        EXPECT_FALSE(file.BackupPending()) << c.what;
    }
}

// Both names held: the save waits, the file as it was, until one of them is
// let go. A version one of the names holds already needs neither.
TEST_F(ClockBackupTest, BothNamesHeldTheSaveWaitsUntilOneIsLetGo) {
    const std::string olderStill = WriteClockBytes(Reminders({L"older still"}));
    ASSERT_TRUE(WriteBytes(backup, older));
    CClockFile file(path, 1252);
    std::vector<stTimeItem> items = LoadThenChange(file);
    ASSERT_TRUE(WriteBytes(second, olderStill));
    HeldFile heldBackup(backup, GENERIC_READ, FILE_SHARE_READ);
    auto heldSecond = std::make_unique<HeldFile>(second, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(heldBackup.IsHeld() && heldSecond->IsHeld());
    EXPECT_FALSE(file.Save(items));
    EXPECT_FALSE(file.Save(items)) << "and again at the next try";
    EXPECT_EQ(ReadBytes(path), theirs);
    EXPECT_EQ(ReadBytes(backup), older);
    EXPECT_EQ(ReadBytes(second), olderStill);
    EXPECT_FALSE(ScratchLeft());

    heldSecond.reset();
    ASSERT_TRUE(file.Save(items));
    EXPECT_EQ(ReadBytes(second), theirs);
    EXPECT_EQ(ReadBytes(backup), older);
    EXPECT_EQ(CClockFile(path, 1252).Load().size(), 2u);

    // Theirs again, with both names held: it is under the second name already.
    ASSERT_TRUE(WriteBytes(path, theirs));
    HeldFile heldAgain(second, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(heldAgain.IsHeld());
    EXPECT_TRUE(file.Save(items));
    EXPECT_EQ(CClockFile(path, 1252).Load().size(), 2u);
    EXPECT_FALSE(ScratchLeft());
}

// A rewrite of the same length within one tick of the file-time clock
// (FAT's is 2 s): 07 becomes 09. Its write time set back to what it was
// shows it; the bytes tell it apart.
TEST_F(ClockFileTest, SameSizeRewriteWithItsWriteTimeSetBackIsKept) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    auto at = [](const wchar_t* hour) {
        std::vector<stTimeItem> items = Reminders({L"task"});
        items[0].strHour = hour;
        return items;
    };
    const std::string theirs = WriteClockBytes(at(L"09"));
    ASSERT_EQ(theirs.size(), WriteClockBytes(at(L"07")).size());
    const struct {
        const char* what;
        bool ownSave;
    } cases[] = {
        {"after the read", false},
        {"after our own save", true},
    };
    for (const auto& c : cases) {
        ::DeleteFileW(path);
        ::DeleteFileW(path + L".bak");
        CClockFile file(path, 1252);
        if (c.ownSave) {
            file.Load();
            ASSERT_TRUE(file.Save(at(L"07"))) << c.what;
        } else {
            ASSERT_TRUE(WriteBytes(path, WriteClockBytes(at(L"07"))));
            ASSERT_EQ(file.Load().size(), 1u);
        }
        WIN32_FILE_ATTRIBUTE_DATA before = {}, after = {};
        ASSERT_TRUE(::GetFileAttributesExW(path, GetFileExInfoStandard, &before));
        ASSERT_TRUE(WriteBytes(path, theirs));
        {
            HeldFile times(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_TRUE(times.IsHeld());
            ASSERT_TRUE(::SetFileTime(times.Handle(), nullptr, nullptr, &before.ftLastWriteTime));
        }
        ASSERT_TRUE(::GetFileAttributesExW(path, GetFileExInfoStandard, &after));
        ASSERT_EQ(after.nFileSizeLow, before.nFileSizeLow);
        ASSERT_EQ(::CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime), 0) << c.what;

        ASSERT_TRUE(file.Save(at(L"10"))) << c.what;
        EXPECT_EQ(ReadBytes(path + L".bak"), theirs) << c.what;
    }
}

// A version the backup holds already is not kept again: neither when
// another program wrote back what the backup holds, nor at a retry after a
// save that kept it but could not replace the file.
TEST_F(ClockBackupTest, VersionEqualToTheBackupIsNotKeptTwice) {
    {
        ASSERT_TRUE(WriteBytes(backup, theirs));
        CClockFile file(path, 1252);
        std::vector<stTimeItem> items = LoadThenChange(file);
        ASSERT_TRUE(file.Save(items));
        EXPECT_EQ(ReadBytes(backup), theirs);
        EXPECT_FALSE(Exists(second));
    }
    {
        ASSERT_TRUE(WriteBytes(backup, older));
        CClockFile file(path, 1252);
        std::vector<stTimeItem> items = LoadThenChange(file);
        {
            // Readable, but not to be moved over.
            HeldFile held(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_TRUE(held.IsHeld());
            EXPECT_FALSE(file.Save(items));
        }
        EXPECT_EQ(ReadBytes(path), theirs);
        EXPECT_EQ(ReadBytes(backup), theirs);
        ASSERT_TRUE(file.Save(items));
        EXPECT_EQ(ReadBytes(backup), theirs);
        EXPECT_FALSE(Exists(second));
        EXPECT_EQ(CClockFile(path, 1252).Load().size(), 2u);
    }
}

}  // namespace
