#pragma once
// Reminders as the tests write them: the four texts a user enters.

#include "alarm/ClockStore.h"

inline stTimeItem MakeReminder(const wchar_t* repeat, const wchar_t* hour, const wchar_t* minute,
                               const wchar_t* task) {
    stTimeItem item;
    item.strRepeat = repeat;
    item.strHour = hour;
    item.strMinute = minute;
    item.strContent = task;
    return item;
}
