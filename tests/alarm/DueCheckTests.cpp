// The due check as a function of the reminders, one clock reading and the
// earlier checks; a whole simulated day of 30-second ticks; and the book's
// keys, which keep an operation on its reminder while others are deleted.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "alarm/ClockBook.h"
#include "alarm/DueCheck.h"
#include "tests/alarm/Reminders.h"
#include "tests/support/Utf8.h"

namespace {

// 2024-05-15 was a Wednesday.
SYSTEMTIME At(int day, int hour, int minute, int second) {
    // The day of the week is left at 0 because SystemTimeToFileTime ignores it; the conversion
    // back at the end fills in the real weekday, which the weekday reminders depend on.
    SYSTEMTIME base = {2024, 5, 0, 15, 0, 0, 0, 0};
    FILETIME file;
    ::SystemTimeToFileTime(&base, &file);
    ULARGE_INTEGER value;
    value.LowPart = file.dwLowDateTime;
    value.HighPart = file.dwHighDateTime;
    // The day may be negative: the cast makes the sum unsigned, and its wraparound works as a
    // subtraction. For {-1, 20, 5, 0} the offset is (-24 + 20) * 3600 + 300 = -14100 seconds,
    // which gives Tuesday 20:05. Seconds beyond 59 carry over as well, so the simulated day passes
    // its whole offset in them. FILETIME counts units of 100 ns, hence the factor 10000000.
    value.QuadPart += ((static_cast<ULONGLONG>(day) * 24 + hour) * 3600 + minute * 60 + second) * 10000000ULL;
    file.dwLowDateTime = value.LowPart;
    file.dwHighDateTime = value.HighPart;
    SYSTEMTIME out;
    ::FileTimeToSystemTime(&file, &out);
    return out;
}

constexpr auto Reminder = MakeReminder;

// One clock reading. The day counts from Wednesday 2024-05-15, so -1 is the Tuesday before and 4
// the Sunday after.
struct Check {
    int day, hour, minute, second;
};

// Runs the checks in order on a book, deleting what is to go; returns the
// tasks fired by each check, joined by "|", checks separated by " / ".
std::string RunChecks(CClockBook& book, const std::vector<Check>& checks) {
    // One log serves the whole sequence, because a daily reminder stays in the book after firing:
    // with a fresh log per check, 08:30:40 would fire again what 08:30:10 already fired.
    DailyFireLog log;
    std::string trace;
    for (size_t i = 0; i < checks.size(); ++i) {
        const Check& c = checks[i];
        DueCheckResult result = CheckDueReminders(book.Items(), At(c.day, c.hour, c.minute, c.second), log);
        // The separator is written even when a check fires nothing, so silent checks stay visible:
        // "d /  / d / " is four checks of which the first and the third fired.
        if (i) trace += " / ";
        for (size_t f = 0; f < result.fired.size(); ++f)
            trace += (f ? "|" : "") + Narrow(result.fired[f].strContent.str());
        // Removal waits until the fired tasks are in the trace, and goes by key because a removal
        // shifts the positions and ids of the reminders behind it.
        for (unsigned key : result.removed) book.Remove(key);
    }
    return trace;
}

TEST(DueCheck, RepeatDays) {
    // Weekdays count from Sunday = 1 to Saturday = 7, one more than the wDayOfWeek of a
    // SYSTEMTIME, where Wednesday is 3. The codes 8 and 9 lie outside the week and stand for once
    // and every day.
    EXPECT_EQ(GetRepeatDay(L"只一次"), 8);
    EXPECT_EQ(GetRepeatDay(L"每一天"), 9);
    EXPECT_EQ(GetRepeatDay(L"星期日"), 1);
    EXPECT_EQ(GetRepeatDay(L"星期三"), 4);
    EXPECT_EQ(GetRepeatDay(L"星期六"), 7);
    // A text that is no known repeat falls back to the code for once; the table's unknown repeat
    // relies on it and is gone after one fire.
    EXPECT_EQ(GetRepeatDay(L"每周"), 8);
    EXPECT_EQ(GetRepeatDay(L""), 8);
}

TEST(DueCheck, Table) {
    struct Case {
        const char* name;
        std::vector<stTimeItem> reminders;
        std::vector<Check> checks;
        const char* fired;
        // Reminders still in the book afterwards. This tells a spent reminder from a missed one: a
        // missed single reminder stays, and a weekday reminder is removed by its fire just like a
        // single one.
        size_t left;
    };
    // A reminder is due from second 0 to second 59 of its minute, and a minute that no check falls
    // into is not made up for later. Hours compare as two-digit texts, so "7" does not match
    // 07:00.
    const Case cases[] = {
        {"once, a second early", {Reminder(L"只一次", L"08", L"30", L"a")}, {{0, 8, 29, 59}}, "", 1},
        {"once, at the minute's start", {Reminder(L"只一次", L"08", L"30", L"a")}, {{0, 8, 30, 0}}, "a", 0},
        {"once, at the minute's end", {Reminder(L"只一次", L"08", L"30", L"a")}, {{0, 8, 30, 59}}, "a", 0},
        {"once, a minute late", {Reminder(L"只一次", L"08", L"30", L"a")}, {{0, 8, 31, 0}}, "", 1},
        {"once, both checks of the minute",
         {Reminder(L"只一次", L"08", L"30", L"a")},
         {{0, 8, 30, 10}, {0, 8, 30, 40}},
         "a / ",
         0},
        {"every day: both checks of its minute, then the next day",
         {Reminder(L"每一天", L"08", L"30", L"d")},
         {{0, 8, 30, 10}, {0, 8, 30, 40}, {1, 8, 30, 10}, {1, 8, 30, 40}},
         "d /  / d / ",
         1},
        {"every day, the clock set back after the fire",
         {Reminder(L"每一天", L"08", L"30", L"d")},
         {{0, 8, 30, 10}, {0, 8, 29, 50}, {0, 8, 30, 20}},
         "d /  / ",
         1},
        {"once, the clock jumps over the minute",
         {Reminder(L"只一次", L"08", L"30", L"a")},
         {{0, 8, 29, 50}, {0, 8, 31, 20}},
         " / ",
         1},
        {"Wednesday on a Wednesday", {Reminder(L"星期三", L"20", L"05", L"w")}, {{0, 20, 5, 0}}, "w", 0},
        {"Wednesday on a Tuesday", {Reminder(L"星期三", L"20", L"05", L"w")}, {{-1, 20, 5, 0}}, "", 1},
        {"Sunday on a Sunday", {Reminder(L"星期日", L"20", L"05", L"s")}, {{4, 20, 5, 0}}, "s", 0},
        {"unknown repeat fires once", {Reminder(L"每周", L"08", L"30", L"u")}, {{0, 8, 30, 0}}, "u", 0},
        {"hour \"7\" never matches", {Reminder(L"每一天", L"7", L"00", L"h")}, {{0, 7, 0, 0}}, "", 1},
        {"two in one minute, the first deleted",
         {Reminder(L"只一次", L"08", L"30", L"one"), Reminder(L"只一次", L"08", L"30", L"two"),
          Reminder(L"每一天", L"09", L"00", L"other")},
         {{0, 8, 30, 0}},
         "one|two",
         1},
    };
    for (const Case& c : cases) {
        CClockBook book;
        book.Assign(c.reminders);
        EXPECT_EQ(RunChecks(book, c.checks), c.fired) << c.name;
        EXPECT_EQ(book.Count(), c.left) << c.name;
    }
}

TEST(DueCheck, SimulatedDayFiresEachReminderOnce) {
    const std::vector<stTimeItem> reminders = {
        Reminder(L"只一次", L"00", L"00", L"midnight"),  Reminder(L"每一天", L"00", L"00", L"daily midnight"),
        Reminder(L"只一次", L"08", L"30", L"once"),      Reminder(L"每一天", L"12", L"01", L"daily"),
        Reminder(L"星期三", L"18", L"45", L"wednesday"), Reminder(L"星期四", L"18", L"45", L"thursday"),
        Reminder(L"只一次", L"23", L"59", L"late"),      Reminder(L"只一次", L"12", L"01", L"same minute"),
    };
    // Offsets below 30 put two ticks into each minute, as with 0:00 and 0:30, and test against
    // double fires. Offsets 30 and 59 leave a single tick in the first minute, so the midnight
    // reminders have one chance.
    for (int offset : {0, 1, 15, 29, 30, 59}) {
        CClockBook book;
        book.Assign(reminders);
        DailyFireLog log;
        std::map<std::string, int> fires;
        // From Wednesday 00:00 + offset to just before Thursday 00:00.
        for (int tick = 0; offset + tick * 30 < 24 * 3600; ++tick) {
            DueCheckResult result = CheckDueReminders(book.Items(), At(0, 0, 0, offset + tick * 30), log);
            for (const stTimeItem& item : result.fired) ++fires[Narrow(item.strContent.str())];
            for (unsigned key : result.removed) book.Remove(key);
        }
        std::string trace;
        // The map sorts by task, so the expected text is alphabetical and not in firing order. A
        // reminder that did not fire has no entry, which is why "thursday" is absent.
        for (const auto& entry : fires) trace += entry.first + "=" + std::to_string(entry.second) + " ";
        EXPECT_EQ(trace, "daily=1 daily midnight=1 late=1 midnight=1 once=1 same minute=1 wednesday=1 ")
            << "offset " << offset;
        // The two daily reminders and Thursday's remain. The check is fatal because the next lines
        // index the third item.
        ASSERT_EQ(book.Count(), 3u) << "offset " << offset;
        EXPECT_TRUE(book.Items()[2].strContent == L"thursday");
        // Thursday's reminder was sixth in the list; ids follow the position and close up after
        // removals.
        EXPECT_TRUE(book.Items()[2].strId == L"3") << "renumbered";
    }
}

TEST(ClockBook, KeysSurviveRenumbering) {
    CClockBook book;
    book.Assign({Reminder(L"只一次", L"01", L"00", L"first"), Reminder(L"只一次", L"02", L"00", L"second"),
                 Reminder(L"只一次", L"03", L"00", L"third")});
    // Keys are taken before anything is deleted; afterwards the third reminder stands at index 1
    // with id "2", and only its key still leads to it.
    unsigned first = book.Items()[0].key;
    unsigned third = book.Items()[2].key;
    ASSERT_TRUE(book.Remove(first));
    ASSERT_NE(book.Find(third), nullptr);
    EXPECT_TRUE(book.Find(third)->strId == L"2");
    EXPECT_TRUE(book.Replace(third, Reminder(L"每一天", L"04", L"05", L"edited")));
    EXPECT_TRUE(book.Items()[1].strContent == L"edited");
    EXPECT_TRUE(book.Items()[1].strId == L"2") << "an edit keeps the id";
    EXPECT_TRUE(book.Items()[0].strContent == L"second");
    // An operation on a deleted key must fail and leave the rest alone, not hit the reminder that
    // moved into its place.
    EXPECT_FALSE(book.Replace(first, Reminder(L"每一天", L"04", L"05", L"x"))) << "gone";
    EXPECT_FALSE(book.Remove(first));
    unsigned added = book.Add(Reminder(L"只一次", L"06", L"00", L"new"));
    EXPECT_TRUE(book.Find(added)->strId == L"3");
    EXPECT_NE(added, first) << "keys are never reused";
}

TEST(ClockBook, RemindersReadLateGoFirstAndTheBooksOwnKeepTheirKeys) {
    CClockBook book;
    unsigned own = book.Add(Reminder(L"只一次", L"06", L"00", L"own"));
    book.Prepend(
        {Reminder(L"每一天", L"01", L"00", L"stored 1"), Reminder(L"只一次", L"02", L"00", L"stored 2")});
    ASSERT_EQ(book.Count(), 3u);
    EXPECT_TRUE(book.Items()[0].strContent == L"stored 1");
    EXPECT_TRUE(book.Items()[1].strContent == L"stored 2");
    ASSERT_NE(book.Find(own), nullptr) << "an open dialog still finds it";
    EXPECT_TRUE(book.Find(own)->strId == L"3");
    // Reminders put in front need new keys: if their numbering started afresh, one could share the
    // key of a reminder already in the book, and Find would become ambiguous.
    EXPECT_NE(book.Items()[0].key, own);
    EXPECT_NE(book.Items()[0].key, book.Items()[1].key);
    EXPECT_TRUE(book.Items()[0].strId == L"1");
}

}  // namespace
