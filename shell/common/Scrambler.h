#pragma once
// The client's reversible scrambling of short texts (the per-user base-info
// file, the check-in log record): the text becomes a string of decimal
// digits. It hides a text from a casual glance and protects nothing against
// a reader who knows the rule.
//
// Form of a non-empty text: kScramblePrefix, then for every UTF-16 code unit
// the decimal value of (unit x kScrambleFactor), then kScrambleSuffix. The
// reader takes the digits between prefix and suffix in groups of three, so a
// text reads back exactly when every unit x factor has three digits: with
// the factor 4 that is every unit from 25 to 249, which covers printable
// ASCII (MAC address texts, serial numbers, GUID texts) and most of Latin-1.
// Other characters still scramble but do not read back.

#include "framework/CString.h"

// Stored files must stay readable: these three never change.
constexpr const wchar_t kScramblePrefix[] = L"73016";
constexpr const wchar_t kScrambleSuffix[] = L"529";
constexpr int kScrambleFactor = 4;

// The scrambled form; empty for empty text.
CString ScrambleText(const CString& text);
// The inverse of ScrambleText. The first five and last three characters are
// skipped without being compared; a text of eight characters or fewer gives
// empty text. A group that is no multiple of the factor gives the truncated
// quotient, a group without digits the unit 0.
CString UnscrambleText(const CString& scrambled);

// "%d" of the value.
CString IntToCString(int value);
// Exactly one UTF-16 code unit: the low 16 bits of code.
CString CharToCString(int code);
