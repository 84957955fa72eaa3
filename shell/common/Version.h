#pragma once
// Release versions are dotted decimal numbers ("1.0.3.12"). They are ordered
// part by part, so 1.1.0.0 is newer than 1.0.10.0 whatever the number of
// digits in each part. The client's update check and the updater compare with
// the same function so that they never disagree about which release is newer.

#include <cstdint>
#include <vector>

#include "framework/CString.h"

// The numeric parts of a version text: blanks around it are ignored, reading
// stops at the first character that is neither a digit nor a dot (so a note
// such as "1.0.3.12 (release)" does not matter), an empty part counts as 0 and
// a part too large for 32 bits is held at the largest value. False, with no
// parts, when the text does not begin with a digit.
bool ParseVersion(const wchar_t* text, std::vector<uint32_t>& parts);

// Negative when a is older than b, 0 when they are the same release, positive
// when a is newer. Missing trailing parts count as 0 (1.2 equals 1.2.0.0).
// A text that is not a version is older than every version.
int CompareVersions(const wchar_t* a, const wchar_t* b);
