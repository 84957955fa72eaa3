// The reminder file as bytes: what an old, a hand-edited or a damaged file
// gives, and that what we write reads back in every code page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarm/ClockStore.h"
#include "alarm/DueCheck.h"
#include "tests/alarm/Reminders.h"
#include "tests/support/Utf8.h"

namespace {

// Encodes text as a file without a byte order mark, which can be read only with the right code
// page.
std::string Ansi(const std::wstring& text, UINT codePage) {
    // The first call only measures. The length is passed explicitly, so n counts no terminator and
    // none ends up in the bytes.
    int n = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                          nullptr);
    return out;
}

std::string Utf16WithBom(const std::wstring& text) {
    // The explicit length keeps exactly the two mark bytes; each unit then follows low byte first,
    // and surrogate halves pass through as they are.
    std::string out("\xFF\xFE", 2);
    for (wchar_t ch : text) {
        out.push_back(static_cast<char>(ch & 0xFF));
        out.push_back(static_cast<char>(ch >> 8));
    }
    return out;
}

// Flattens the list to one UTF-8 string, so a single comparison covers count, order and all five
// fields, and an empty list gives "". The narrow literals compared with it must therefore be
// compiled as UTF-8 too.
std::string Describe(const std::vector<stTimeItem>& items) {
    std::wstring text;
    for (const stTimeItem& item : items) {
        text += L"{" + item.strId.str() + L"," + item.strRepeat.str() + L"," + item.strHour.str() + L"," +
                item.strMinute.str() + L"," + item.strContent.str() + L"}";
    }
    return Narrow(text);
}

// A function pointer carries no default arguments, so each call through it spells out all four
// values.
constexpr auto Item = MakeReminder;

const wchar_t kOldFile[] =
    L"[Item_1]\r\nid=1\r\nrepeat=每一天\r\nhou=08\r\nmin=30\r\ncon=签到领奖\r\n"
    L"[Item_2]\r\nid=2\r\nrepeat=星期三\r\nhou=20\r\nmin=05\r\ncon=团战\r\n";
const char kOldFileRecords[] = "{1,每一天,08,30,签到领奖}{2,星期三,20,05,团战}";

TEST(ClockStoreRead, EncodingsOfTheSameFile) {
    struct Case {
        const char* name;
        std::string bytes;
        UINT codePage;
    };
    // Only the first row depends on its code page. The files with a byte order mark must give the
    // same records under 1252 and 936, so the mark has to win over the code page.
    const Case cases[] = {
        {"old file in code page 936", Ansi(kOldFile, 936), 936},
        {"UTF-16LE with BOM", Utf16WithBom(kOldFile), 1252},
        {"UTF-16LE with BOM, code page 936", Utf16WithBom(kOldFile), 936},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + Narrow(kOldFile), 1252},
        {"UTF-8 with BOM, code page 936", "\xEF\xBB\xBF" + Narrow(kOldFile), 936},
    };
    for (const Case& c : cases) {
        ClockFileContent content = ReadClockBytes(c.bytes, c.codePage);
        EXPECT_EQ(Describe(content.items), kOldFileRecords) << c.name;
        EXPECT_TRUE(content.clean) << c.name;
    }
}

TEST(ClockStoreRead, SectionsAndIds) {
    struct Case {
        const char* name;
        std::wstring text;
        const char* records;
        // Clean is about losing nothing, not about perfect input: a wrong id or a missing task is
        // still clean, while a skipped section, a foreign one, stray text or an empty file is not.
        // CClockFile keeps a backup of a file that loads unclean.
        bool clean;
    };
    // Ids in the records are positions after sorting, not what the file says: Item_4 after a gap
    // becomes 3, and id=7 in the only section becomes 1. Item_9 comes before Item_10, which a
    // comparison as text would reverse.
    const Case cases[] = {
        {"a gap in the numbering is read past",
         L"[Item_1]\nid=1\nrepeat=只一次\nhou=01\nmin=01\ncon=a\n"
         L"[Item_2]\nid=2\nrepeat=只一次\nhou=02\nmin=02\ncon=b\n"
         L"[Item_4]\nid=4\nrepeat=只一次\nhou=04\nmin=04\ncon=d\n",
         "{1,只一次,01,01,a}{2,只一次,02,02,b}{3,只一次,04,04,d}", true},
        {"ascending section numbers, not file order",
         L"[Item_10]\nid=10\nrepeat=只一次\nhou=10\nmin=10\ncon=j\n"
         L"[Item_9]\nid=9\nrepeat=只一次\nhou=09\nmin=09\ncon=i\n",
         "{1,只一次,09,09,i}{2,只一次,10,10,j}", true},
        {"a hand-edited id", L"[Item_1]\nid=7\nrepeat=每一天\nhou=07\nmin=00\ncon=x\n", "{1,每一天,07,00,x}",
         true},
        {"no task", L"[Item_1]\nid=1\nrepeat=只一次\nhou=07\nmin=00\n", "{1,只一次,07,00,}", true},
        {"an id without hou is skipped, the rest is read",
         L"[Item_1]\nid=1\nrepeat=只一次\nmin=00\ncon=x\n[Item_2]\nid=2\nrepeat=只一次\nhou=08\nmin=00\ncon="
         L"y\n",
         "{1,只一次,08,00,y}", false},
        {"a section without id", L"[Item_1]\nrepeat=只一次\nhou=08\nmin=00\n", "", false},
        {"key names and section names in another case, blanks around",
         L"  [ITEM_1]  \n ID = 1 \n Repeat= 只一次\nHOU=08\nMin=00\ncon=  任务  \n", "{1,只一次,08,00,任务}",
         true},
        {"another section", L"[Other]\nk=v\n[Item_1]\nid=1\nrepeat=只一次\nhou=08\nmin=00\n",
         "{1,只一次,08,00,}", false},
        {"Item_0 and Item_x are not reminders",
         L"[Item_0]\nid=1\nrepeat=只一次\nhou=08\nmin=00\n[Item_x]\nid=1\nrepeat=只一次\nhou=08\nmin=00\n",
         "", false},
        {"empty file", L"", "", false},
        {"blanks only", L"  \r\n\r\n", "", false},
        {"text outside any section", L"hello\n[Item_1]\nid=1\nrepeat=只一次\nhou=08\nmin=00\n",
         "{1,只一次,08,00,}", false},
        {"no line end at the end", L"[Item_1]\nid=1\nrepeat=只一次\nhou=08\nmin=00\ncon=z",
         "{1,只一次,08,00,z}", true},
    };
    for (const Case& c : cases) {
        // Starts from decoded text, so these rows test the parser alone, without byte order marks
        // or code pages.
        ClockFileContent content = ParseClockText(c.text);
        EXPECT_EQ(Describe(content.items), c.records) << c.name;
        EXPECT_EQ(content.clean, c.clean) << c.name;
    }
}

TEST(ClockStoreRead, DamagedBytesGiveWhatCanBeReadAndEnd) {
    std::string good = Utf16WithBom(L"[Item_1]\r\nid=1\r\nrepeat=只一次\r\nhou=08\r\nmin=00\r\ncon=x\r\n");
    // The extra byte is half a UTF-16 unit. The whole units before it must still give the
    // reminder, but the leftover makes the file unclean.
    ClockFileContent odd = ReadClockBytes(good + "\x41", 936);
    EXPECT_EQ(Describe(odd.items), "{1,只一次,08,00,x}");
    EXPECT_FALSE(odd.clean) << "odd byte count";

    ClockFileContent badUtf8 =
        ReadClockBytes("\xEF\xBB\xBF[Item_1]\nid=1\nrepeat=\xFF\xFE\xFD\nhou=08\nmin=00\n", 936);
    EXPECT_FALSE(badUtf8.clean) << "invalid UTF-8";

    // Random bytes in every code page: no hang, no crash, never clean.
    unsigned seed = 12345;
    // The fixed start value gives the same bytes on each run, so the round number in a failure is
    // enough to repeat it.
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        // Lengths run from 1 to 400, the longest at round 57 (1 + 399). Every fiftieth round is
        // forced to one byte; round 100 puts it after a UTF-16 mark, which makes an odd count.
        size_t length = round % 50 == 0 ? 1 : 1 + round * 7 % 400;
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of this generator repeat after a short cycle, so the byte is taken from
            // bits 16 to 23.
            bytes.push_back(static_cast<char>(seed >> 16));
        }
        // A third of the rounds goes to each path: no mark, UTF-16 and UTF-8.
        if (round % 3 == 1) bytes = "\xFF\xFE" + bytes;
        if (round % 3 == 2) bytes = "\xEF\xBB\xBF" + bytes;
        for (UINT codePage : {936u, 1252u}) {
            ClockFileContent content = ReadClockBytes(bytes, codePage);
            EXPECT_FALSE(content.clean) << "round " << round;
        }
    }
}

TEST(ClockStoreWrite, RoundTripUnderEveryCodePage) {
    std::vector<stTimeItem> items;
    items.push_back(Item(kRepeatOnce, L"00", L"00", L"中文任务"));
    // The reader trims plain blanks around a value, as the row with 任务 above shows. This task and
    // the one with outer blanks come back whole only if the writer stores them in a form the
    // reader does not trim; the quoted tasks check that their own quotes survive as well.
    items.push_back(Item(kRepeatEveryDay, L"23", L"59", L"   "));
    for (const wchar_t* day : kRepeatWeekdays) items.push_back(Item(day, L"12", L"30", L"\"引号\""));
    items.push_back(Item(kRepeatOnce, L"01", L"02", L"  outer blanks  "));
    items.push_back(Item(kRepeatOnce, L"01", L"02", L"'single'"));
    items.push_back(Item(kRepeatOnce, L"01", L"02", L"a=b;c[d]"));
    items.push_back(Item(kRepeatOnce, L"01", L"02", L"😀 surrogates"));
    // Reading numbers the reminders by position, so the input needs the same ids or Describe would
    // differ.
    for (size_t i = 0; i < items.size(); ++i) items[i].strId.Format(L"%d", static_cast<int>(i + 1));
    std::string bytes = WriteClockBytes(items);
    ASSERT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    for (UINT codePage : {936u, 1252u}) {
        ClockFileContent content = ReadClockBytes(bytes, codePage);
        EXPECT_TRUE(content.clean);
        EXPECT_EQ(Describe(content.items), Describe(items)) << "code page " << codePage;
    }
}

TEST(ClockStoreWrite, ControlCharactersBecomeBlanks) {
    // Each control character becomes one blank, two for \r\n, and the one at the end is kept.
    // Written raw, the line break would end the con value and leave "lines" as a stray line,
    // making the file unclean.
    std::vector<stTimeItem> items{Item(kRepeatOnce, L"08", L"00", L"two\r\nlines\tand\x01")};
    items[0].strId = L"1";
    ClockFileContent content = ReadClockBytes(WriteClockBytes(items), 1252);
    ASSERT_EQ(content.items.size(), 1u);
    EXPECT_EQ(Narrow(content.items[0].strContent.str()), "two  lines and ");
    EXPECT_TRUE(content.clean);
}

TEST(ClockStoreWrite, SectionsAndIdsArePositions) {
    std::vector<stTimeItem> items{Item(kRepeatOnce, L"08", L"00", L"a"),
                                  Item(kRepeatOnce, L"09", L"00", L"b")};
    // Ids that match no position show that the writer ignores them and numbers by order in the
    // list, 7 and 3 becoming 1 and 2.
    items[0].strId = L"7";
    items[1].strId = L"3";
    std::string bytes = WriteClockBytes(items);
    std::wstring text = DecodeProfileText(bytes, 1252);
    // The expected text has no byte order mark, as decoding must drop it.
    EXPECT_EQ(Narrow(text),
              "[Item_1]\r\nid=1\r\nrepeat=只一次\r\nhou=08\r\nmin=00\r\ncon=a\r\n"
              "[Item_2]\r\nid=2\r\nrepeat=只一次\r\nhou=09\r\nmin=00\r\ncon=b\r\n");
    // An empty list gives the mark alone, which would load as unclean; CClockFile removes the file
    // when the last reminder goes.
    EXPECT_EQ(WriteClockBytes({}), std::string("\xFF\xFE", 2));
}

}  // namespace
