// bin\clock.ini on the disk: a save that cannot replace the file leaves it as
// it was, a missing folder is made, and a file we could not take over whole
// is kept as clock.ini.bak.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarm/ClockFile.h"
#include "alarm/DueCheck.h"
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

TEST_F(ClockFileTest, UnreadableFileIsKeptAsBackup) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    ASSERT_TRUE(WriteBytes(path, "[Item_1]\r\nid=1\r\nrepeat=x\r\nhou=01\r\nmin=02\r\n"));
    HANDLE held =
        ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CClockFile file(path, 1252);
    EXPECT_TRUE(file.Load().empty());
    ::CloseHandle(held);
    EXPECT_TRUE(file.BackupPending());
    ASSERT_TRUE(file.Save(Reminders({L"new"})));
    EXPECT_EQ(ReadBytes(path + L".bak"), "[Item_1]\r\nid=1\r\nrepeat=x\r\nhou=01\r\nmin=02\r\n");
}

}  // namespace
