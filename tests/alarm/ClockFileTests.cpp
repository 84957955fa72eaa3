// bin\clock.ini on the disk: a save that cannot replace the file leaves it as
// it was, a missing folder is made, a file we could not take over whole is
// kept as clock.ini.bak (never over an older copy that has reminders), and a
// file we could not read at all is never replaced.

#include <gtest/gtest.h>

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

TEST_F(ClockFileTest, FileHeldOpenUnsharedSaveFailsOldBytesIntact) {
    CClockFile file(path, 1252);
    ASSERT_TRUE(file.Save(Reminders({L"old"})));
    std::string before = ReadBytes(path);
    HANDLE held =
        ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(file.Save(Reminders({L"new", L"newer"})));
    EXPECT_FALSE(file.Save({})) << "deleting the last one fails too";
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(Exists(path + L".new")) << "no scratch file left";
    // The next change saves again and succeeds.
    EXPECT_TRUE(file.Save(Reminders({L"new", L"newer"})));
    EXPECT_EQ(CClockFile(path, 1252).Load().size(), 2u);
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
}

}  // namespace
