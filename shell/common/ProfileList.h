#pragma once
// The lists the portal's hosts serve in the profile (ini) format (the
// partner boxes' list, the advertisement list), read one way: a value is an
// address, a digest or a size, taken whole or not at all.

#include "framework/CString.h"

// The longest value taken, in characters: long enough for any real address.
constexpr int kListValueMaxLength = 2047;

// The value of key in section of a list file, without the blanks around it
// (and without one pair of quotes around it, as the profile functions read
// it). Empty when the file or key is missing, when listFile is empty (the
// profile functions would read win.ini), and when the value is longer than
// kListValueMaxLength: a value cut short is not the value.
CString ReadListValue(const CString& listFile, const wchar_t* section, const wchar_t* key);
