/*
 * Builds the texts the three boxes offer and checks entries against those same lists, so what is
 * offered and what is accepted cannot drift apart. The task has no list and is cleaned instead of
 * refused.
 */
#include "alarm/ClockInput.h"

#include "alarm/DueCheck.h"
#include "shell/common/InputRules.h"

#include <algorithm>

const wchar_t kDefaultTask[] = L"闹钟";

namespace {

std::vector<CString> TwoDigits(int count) {
    std::vector<CString> items;
    for (int i = 0; i < count; ++i) {
        CString text;
        text.Format(L"%02d", i);
        items.push_back(text);
    }
    return items;
}

// Compares whole texts, not numbers: "7" is refused where "07" is an item.
bool Contains(const std::vector<CString>& items, const CString& text) {
    return std::find(items.begin(), items.end(), text) != items.end();
}

}  // namespace

// kRepeatWeekdays begins with Sunday, so its index 0 goes to the end.
std::vector<CString> ClockRepeatItems() {
    // Monday first, Sunday last.
    return {kRepeatOnce,        kRepeatEveryDay,    kRepeatWeekdays[1],
            kRepeatWeekdays[2], kRepeatWeekdays[3], kRepeatWeekdays[4],
            kRepeatWeekdays[5], kRepeatWeekdays[6], kRepeatWeekdays[0]};
}

std::vector<CString> ClockHourItems() {
    return TwoDigits(24);
}

std::vector<CString> ClockMinuteItems() {
    return TwoDigits(60);
}

ClockField FindInvalidClockField(const CString& repeat, const CString& hour, const CString& minute) {
    if (!Contains(ClockRepeatItems(), repeat)) return ClockField::kRepeat;
    if (!Contains(ClockHourItems(), hour)) return ClockField::kHour;
    if (!Contains(ClockMinuteItems(), minute)) return ClockField::kMinute;
    return ClockField::kNone;
}

// Characters are replaced one for one, so the length stays: a carriage return and line feed become
// two blanks.
CString NormalizeClockTask(const CString& task) {
    if (task.IsEmpty()) return CString(kDefaultTask);
    std::wstring line = task.str();
    for (wchar_t& ch : line) {
        if (IsControlCharacter(ch) || ch == 0x2028 || ch == 0x2029) ch = L' ';
    }
    return CString(std::move(line));
}
