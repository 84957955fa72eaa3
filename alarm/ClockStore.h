#pragma once
// The reminders and their file, bin\clock.ini: one section "Item_<n>" per
// reminder with the keys id, repeat, hou, min and con. Turning the file's
// bytes into records and back is pure, so every encoding and every damaged
// file is tested without a disk; ClockFile.h puts these bytes on the disk.

#include <windows.h>

#include <string>
#include <vector>

#include "framework/CString.h"

struct stTimeItem {
    CString strRepeat;
    CString strHour;
    CString strMinute;
    CString strContent;
    CString strId;
    // Who the reminder is while the program runs: ids are renumbered after
    // every deletion, this never changes and is never written to the file.
    // 0 for a record that is not (yet) in the store.
    unsigned key = 0;
};

// The record the add and edit dialog fills.
extern stTimeItem g_curClockItem;

struct ClockFileContent {
    std::vector<stTimeItem> items;
    // False when something of the file could not be taken over (a damaged
    // or incomplete section, an undecodable byte, stray text, an empty file):
    // the next save then keeps the old file beside the new one.
    bool clean = true;
};

// Text of a profile file: FF FE is UTF-16LE, EF BB BF UTF-8, anything else
// the given ANSI code page. `lossless` becomes false when bytes had to be
// dropped or replaced.
std::wstring DecodeProfileText(const std::string& bytes, UINT ansiCodePage, bool* lossless = nullptr);

// Reads every "Item_<n>" section in ascending n; sections lacking id, repeat,
// hou or min are skipped; the ids become 1..N in that order.
ClockFileContent ParseClockText(const std::wstring& text);
ClockFileContent ReadClockBytes(const std::string& bytes, UINT ansiCodePage);

// The whole file for the reminders in order, UTF-16LE with a byte-order mark
// (which the system's profile functions read as well). Sections and ids are
// the positions 1..N. Control characters in a value become blanks; a value
// with outer blanks or quotes is written inside quotes, so it reads back as
// it was.
std::string WriteClockBytes(const std::vector<stTimeItem>& items);
