/*
 * Turns version texts into lists of numbers and orders them by the first part that differs.
 */
#include "shell/common/Version.h"

#include <limits>

bool ParseVersion(const wchar_t* text, std::vector<uint32_t>& parts) {
    parts.clear();
    if (!text) return false;
    while (*text == L' ' || *text == L'\t') ++text;
    if (*text < L'0' || *text > L'9') return false;

    constexpr uint32_t kLargest = std::numeric_limits<uint32_t>::max();
    uint32_t part = 0;
    for (; *text; ++text) {
        wchar_t ch = *text;
        if (ch >= L'0' && ch <= L'9') {
            uint32_t digit = static_cast<uint32_t>(ch - L'0');
            // Tested before multiplying, so nothing wraps: 429496729 followed by 5 gives exactly
            // 4294967295, while followed by 6 it is held at that value.
            part = part > (kLargest - digit) / 10 ? kLargest : part * 10 + digit;
        } else if (ch == L'.') {
            parts.push_back(part);
            part = 0;
        } else {
            break;
        }
    }
    // The last part has no dot after it to store it; "1." therefore gives 1 and 0.
    parts.push_back(part);
    return true;
}

int CompareVersions(const wchar_t* a, const wchar_t* b) {
    std::vector<uint32_t> left, right;
    bool leftValid = ParseVersion(a, left);
    bool rightValid = ParseVersion(b, right);
    // Two invalid texts pass this line with empty lists and compare as equal.
    if (leftValid != rightValid) return leftValid ? 1 : -1;
    size_t count = left.size() > right.size() ? left.size() : right.size();
    for (size_t i = 0; i < count; ++i) {
        uint32_t x = i < left.size() ? left[i] : 0;
        uint32_t y = i < right.size() ? right[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
