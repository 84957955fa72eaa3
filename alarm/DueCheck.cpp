#include "alarm/DueCheck.h"

const wchar_t kRepeatOnce[] = L"只一次";
const wchar_t kRepeatEveryDay[] = L"每一天";
const wchar_t* const kRepeatWeekdays[7] = {L"星期日", L"星期一", L"星期二", L"星期三",
                                           L"星期四", L"星期五", L"星期六"};

int GetRepeatDay(const CString& repeat) {
    if (repeat == kRepeatOnce) return kDayOnce;
    if (repeat == kRepeatEveryDay) return kDayEveryDay;
    for (int day = 0; day < 7; ++day) {
        if (repeat == kRepeatWeekdays[day]) return day + 1;
    }
    return kDayOnce;
}

void GetHourMinute(const SYSTEMTIME& now, CString& hour, CString& minute) {
    hour.Format(L"%.2d", now.wHour);
    minute.Format(L"%.2d", now.wMinute);
}

LocalClock RealLocalClock() {
    return [] {
        SYSTEMTIME now = {};
        ::GetLocalTime(&now);
        return now;
    };
}

void GetNowHourMinute(const LocalClock& clock, CString& hour, CString& minute) {
    GetHourMinute(clock(), hour, minute);
}

namespace {
// The day and minute of a moment as one number, for the daily log.
unsigned long long MinuteStamp(const SYSTEMTIME& now) {
    return ((static_cast<unsigned long long>(now.wYear) * 100 + now.wMonth) * 100 + now.wDay) * 10000ULL +
           now.wHour * 100ULL + now.wMinute;
}
}  // namespace

DueCheckResult CheckDueReminders(const std::vector<stTimeItem>& items, const SYSTEMTIME& now,
                                 DailyFireLog& dailyLog) {
    DueCheckResult result;
    CString hour, minute;
    GetHourMinute(now, hour, minute);
    int weekday = now.wDayOfWeek + 1;
    unsigned long long stamp = MinuteStamp(now);
    for (const stTimeItem& item : items) {
        if (item.strHour != hour || item.strMinute != minute) continue;
        int code = GetRepeatDay(item.strRepeat);
        if (code == kDayEveryDay) {
            auto last = dailyLog.find(item.key);
            // Once per day, also when the clock is set back into the minute; a
            // reminder moved to another time of the day may fire there again.
            if (last != dailyLog.end() && last->second == stamp) continue;
            dailyLog[item.key] = stamp;
            result.fired.push_back(item);
        } else if (code == kDayOnce || code == weekday) {
            result.fired.push_back(item);
            result.removed.push_back(item.key);
        }
    }
    return result;
}
