// What the add/edit dialog accepts: the three boxes' items, bad defaults
// from the file, and the task as one line.

#include <gtest/gtest.h>

#include "alarm/ClockInput.h"

namespace {

TEST(ClockInput, ItemsOfTheThreeBoxes) {
    // Friday at index 6 and Sunday at index 8 pin the week's place in the box: shifting or
    // reordering the entries breaks one of these checks even if the count stays nine.
    std::vector<CString> repeat = ClockRepeatItems();
    ASSERT_EQ(repeat.size(), 9u);
    EXPECT_EQ(repeat.front(), L"只一次");
    EXPECT_EQ(repeat[6], L"星期五");
    EXPECT_EQ(repeat.back(), L"星期日");
    std::vector<CString> hours = ClockHourItems(), minutes = ClockMinuteItems();
    ASSERT_EQ(hours.size(), 24u);
    ASSERT_EQ(minutes.size(), 60u);
    EXPECT_EQ(hours.front(), L"00");
    EXPECT_EQ(hours.back(), L"23");
    // 9 and 10 are where zero padding ends; an unpadded "9" would fail here.
    EXPECT_EQ(minutes[9], L"09");
    EXPECT_EQ(minutes[10], L"10");
    EXPECT_EQ(minutes.back(), L"59");
}

TEST(ClockInput, TheFirstBadBoxIsNamed) {
    // The later rows with several bad boxes fix the order of checking, repeat, then hour, then
    // minute: 每一天, 7, 75 reports the hour, not the minute. An hour needs exactly two digits, so 7
    // and " 07" fail as surely as 24.
    struct {
        const wchar_t *repeat, *hour, *minute;
        ClockField expected;
    } cases[] = {
        {L"只一次", L"14", L"05", ClockField::kNone},  {L"星期日", L"00", L"59", ClockField::kNone},
        {L"???", L"14", L"05", ClockField::kRepeat},   {L"", L"14", L"05", ClockField::kRepeat},
        {L"只一次", L"7", L"05", ClockField::kHour},   {L"只一次", L"24", L"05", ClockField::kHour},
        {L"只一次", L" 07", L"05", ClockField::kHour}, {L"只一次", L"07", L"75", ClockField::kMinute},
        {L"只一次", L"07", L"5", ClockField::kMinute}, {L"???", L"7", L"75", ClockField::kRepeat},
        {L"每一天", L"7", L"75", ClockField::kHour},
    };
    for (const auto& c : cases) {
        // The index comes from the element's address, so c must stay a reference; a copy would
        // print nonsense.
        EXPECT_EQ(FindInvalidClockField(c.repeat, c.hour, c.minute), c.expected) << "case " << (&c - cases);
    }
}

TEST(ClockInput, TheTaskIsStoredOnOneLine) {
    // Only an empty task gets the default text; three blanks stay three blanks. Each control
    // character becomes one blank, so \r\n leaves two.
    struct {
        const wchar_t *typed, *stored;
    } cases[] = {
        {L"", L"闹钟"},         {L"   ", L"   "},
        {L"打怪", L"打怪"},     {L"line one\r\nline two", L"line one  line two"},
        {L"a\tb\x7F", L"a b "},
        // C1 controls, and line breaks by another name.
        {L"a\x85"
         L"b\x9F",
         L"a b "},
        {L"one\u2028two\u2029three", L"one two three"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeClockTask(c.typed), CString(c.stored));
}

}  // namespace
