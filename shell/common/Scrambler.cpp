#include "shell/common/Scrambler.h"

#include <cwchar>

namespace {

constexpr int kPrefixLength = 5;
constexpr int kSuffixLength = 3;
constexpr int kGroupLength = 3;

// A group as the C runtime reads a number: leading blanks skipped, an
// optional sign, digits up to the first non-digit; no digits give 0.
int ParseGroup(const CString& group) {
    return static_cast<int>(std::wcstol(group.GetString(), nullptr, 10));
}

}  // namespace

CString IntToCString(int value) {
    return FormatString(L"%d", value);
}

CString CharToCString(int code) {
    return CString(static_cast<wchar_t>(code & 0xFFFF));
}

CString ScrambleText(const CString& text) {
    if (text.IsEmpty()) return CString();
    CString scrambled(kScramblePrefix);
    for (int i = 0; i < text.GetLength(); ++i) {
        scrambled += IntToCString(static_cast<int>(static_cast<unsigned short>(text[i])) * kScrambleFactor);
    }
    scrambled += kScrambleSuffix;
    return scrambled;
}

CString UnscrambleText(const CString& scrambled) {
    CString digits = scrambled.Mid(kPrefixLength);
    digits = digits.Left(digits.GetLength() - kSuffixLength);
    CString text;
    for (int offset = 0; offset < digits.GetLength(); offset += kGroupLength) {
        text += CharToCString(ParseGroup(digits.Mid(offset, kGroupLength)) / kScrambleFactor);
    }
    return text;
}
