#pragma once
// What the add/edit dialog offers and accepts: the item texts of its three
// boxes, which entries are valid, and the task as one line. Pure, so a bad
// default from a hand-edited or foreign-code-page file ("7", "75", "???")
// is tested as a table.

#include <vector>

#include "framework/CString.h"

// "只一次", "每一天", "星期一" .. "星期日", in the repeat box's order.
std::vector<CString> ClockRepeatItems();
// "00" .. "23".
std::vector<CString> ClockHourItems();
// "00" .. "59".
std::vector<CString> ClockMinuteItems();

enum class ClockField { kNone, kRepeat, kHour, kMinute };

// The first box whose text is not one of its items, in the dialog's order
// (repeat, hour, minute); kNone when all three are valid.
ClockField FindInvalidClockField(const CString& repeat, const CString& hour, const CString& minute);

// The task as stored: control characters (C0 with its line breaks and tabs,
// DEL and C1) and the line and paragraph separators U+2028 and U+2029 (line
// breaks by another name) become blanks; an empty task becomes "闹钟".
// Blanks are kept as typed.
CString NormalizeClockTask(const CString& task);

extern const wchar_t kDefaultTask[];  // "闹钟"
