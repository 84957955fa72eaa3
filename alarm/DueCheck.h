#pragma once
// Which reminders are due at a moment: a pure function of the reminders, one
// reading of the clock and what fired earlier, so that every check and a
// whole simulated day are tested without waiting.

#include <windows.h>

#include <functional>
#include <map>
#include <vector>

#include "alarm/ClockStore.h"
#include "framework/CString.h"

// Day codes of the repeat texts: 1..7 Sunday..Saturday (fire on the next
// such day, then go), 8 once (also any unknown text), 9 every day.
enum ClockDayCode {
    kDayOnce = 8,
    kDayEveryDay = 9,
};

extern const wchar_t kRepeatOnce[];      // "只一次"
extern const wchar_t kRepeatEveryDay[];  // "每一天"
// "星期日".."星期六", indexed by SYSTEMTIME::wDayOfWeek.
extern const wchar_t* const kRepeatWeekdays[7];

int GetRepeatDay(const CString& repeat);
// Hour and minute of the moment as two digits each.
void GetHourMinute(const SYSTEMTIME& now, CString& hour, CString& minute);

// The local time; tests put a clock of their own in its place.
using LocalClock = std::function<SYSTEMTIME()>;
LocalClock RealLocalClock();
void GetNowHourMinute(const LocalClock& clock, CString& hour, CString& minute);

// When each every-day reminder last fired (its key → day and time), so that
// it fires once per day, not on every check that falls into its minute.
using DailyFireLog = std::map<unsigned, unsigned long long>;

struct DueCheckResult {
    // The reminders to show, in array order.
    std::vector<stTimeItem> fired;
    // Keys of the reminders to remove after firing.
    std::vector<unsigned> removed;
};

// Reminders match on the exact texts of hour and minute ("7" never matches
// "07"); a weekday reminder fires only on its day.
DueCheckResult CheckDueReminders(const std::vector<stTimeItem>& items, const SYSTEMTIME& now,
                                 DailyFireLog& dailyLog);
