/*
 * Converts the reminder file between bytes and stTimeItem records. Reading runs from
 * ReadClockBytes through DecodeProfileText, which picks the encoding by the byte-order mark, to
 * ParseClockText, which collects numbered sections and builds the items. Undecodable bytes, stray
 * lines and incomplete sections clear the content's clean flag, while the usable items are still
 * returned. WriteClockBytes goes the other way, with WritableValue shaping each text so that
 * ProfileValue can undo the quoting.
 */
#include "alarm/ClockStore.h"

#include <cwctype>
#include <map>

stTimeItem g_curClockItem;

namespace {

const char kUtf16Bom[] = "\xFF\xFE";
const char kUtf8Bom[] = "\xEF\xBB\xBF";

// Decodes strictly first; if that fails, it clears lossless and decodes again leniently, so
// damaged text still comes back. Empty input returns early and leaves lossless as it was.
std::wstring DecodeMultiByte(const char* data, int length, UINT codePage, bool* lossless) {
    if (length <= 0) return std::wstring();
    int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data, length, nullptr, 0);
    // Sizing and converting must use the same flags, or n might not match the converted text.
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (n <= 0) {
        if (lossless) *lossless = false;
        flags = 0;
        n = ::MultiByteToWideChar(codePage, 0, data, length, nullptr, 0);
        if (n <= 0) return std::wstring();
    }
    std::wstring text(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, flags, data, length, &text[0], n);
    return text;
}

bool IsBlank(wchar_t ch) {
    return ch == L' ' || ch == L'\t';
}

std::wstring TrimBlanks(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towlower(ch));
    return text;
}

// The number n of a section named "Item_<n>" (case as the profile functions
// ignore it), 0 for any other name.
unsigned long ItemNumber(const std::wstring& name) {
    const std::wstring prefix = L"item_";
    std::wstring lower = Lower(name);
    if (lower.compare(0, prefix.size(), prefix) != 0 || lower.size() == prefix.size()) return 0;
    // Nine digits stay below 2^32, so n cannot overflow. Leading zeros count towards the nine, and
    // "Item_007" gives 7.
    if (lower.size() - prefix.size() > 9) return 0;
    unsigned long n = 0;
    for (size_t i = prefix.size(); i < lower.size(); ++i) {
        if (lower[i] < L'0' || lower[i] > L'9') return 0;
        n = n * 10 + static_cast<unsigned long>(lower[i] - L'0');
    }
    return n;
}

// A value as the profile functions hand it back: trimmed, one pair of
// matching outer quotes removed.
std::wstring ProfileValue(const std::wstring& raw) {
    std::wstring value = TrimBlanks(raw);
    // The length check keeps a lone quote character from being taken as a pair.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Control characters become blanks, because a line break would end the value in ParseClockText.
// Text with a blank or a quote at either end gets an extra pair of quotes: "Tea" with its own
// quotes is written as ""Tea"", and ProfileValue strips only the outer pair.
std::wstring WritableValue(const CString& field) {
    std::wstring value = field.str();
    for (wchar_t& ch : value) {
        if (ch < 0x20 || ch == 0x7F) ch = L' ';
    }
    bool quote =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == L'"' ||
                           value.front() == L'\'' || value.back() == L'"' || value.back() == L'\'');
    return quote ? L"\"" + value + L"\"" : value;
}

struct Section {
    std::map<std::wstring, std::wstring> values;  // keys in lower case; the first one counts
};

}  // namespace

std::wstring DecodeProfileText(const std::string& bytes, UINT ansiCodePage, bool* lossless) {
    if (lossless) *lossless = true;
    if (bytes.compare(0, 2, kUtf16Bom) == 0) {
        size_t units = (bytes.size() - 2) / 2;
        // An odd last byte is half a unit: it is dropped and reported through lossless.
        if ((bytes.size() - 2) % 2 != 0 && lossless) *lossless = false;
        std::wstring text(units, L'\0');
        for (size_t i = 0; i < units; ++i) {
            // Low byte first. Without the unsigned casts, a byte from 0x80 up could sign-extend
            // and overwrite the high half.
            text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                           (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
        }
        return text;
    }
    if (bytes.compare(0, 3, kUtf8Bom) == 0)
        return DecodeMultiByte(bytes.data() + 3, static_cast<int>(bytes.size() - 3), CP_UTF8, lossless);
    return DecodeMultiByte(bytes.data(), static_cast<int>(bytes.size()), ansiCodePage, lossless);
}

ClockFileContent ParseClockText(const std::wstring& text) {
    ClockFileContent content;
    // Map nodes do not move, so current stays valid while further sections are inserted.
    std::map<unsigned long, Section> sections;  // ascending n
    Section* current = nullptr;
    bool sawAnything = false;

    size_t pos = 0;
    // The last line needs no line break after it. A CR LF pair yields an empty line in between,
    // which is skipped like any blank one.
    while (pos <= text.size()) {
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = TrimBlanks(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == L';') continue;
        sawAnything = true;
        if (line[0] == L'[') {
            size_t close = line.find(L']');
            unsigned long n =
                close == std::wstring::npos ? 0 : ItemNumber(TrimBlanks(line.substr(1, close - 1)));
            if (n == 0) {
                // With no current section, the key lines that follow are skipped as well, until
                // the next valid header.
                current = nullptr;
                content.clean = false;
            } else if (sections.count(n)) {
                // A repeated section continues the first, as the profile functions read it.
                current = &sections[n];
            } else {
                current = &sections[n];
            }
            continue;
        }
        size_t equals = line.find(L'=');
        if (!current || equals == std::wstring::npos || equals == 0) {
            content.clean = false;
            continue;
        }
        std::wstring key = Lower(TrimBlanks(line.substr(0, equals)));
        current->values.emplace(key, ProfileValue(line.substr(equals + 1)));
    }
    if (!sawAnything) content.clean = false;

    for (auto& entry : sections) {
        auto& values = entry.second.values;
        auto get = [&values](const wchar_t* key) {
            auto found = values.find(key);
            return found == values.end() ? CString() : CString(found->second);
        };
        stTimeItem item;
        item.strRepeat = get(L"repeat");
        item.strHour = get(L"hou");
        item.strMinute = get(L"min");
        item.strContent = get(L"con");
        // A missing key and an empty value look alike here. The content text may be empty, and the
        // id only has to be present, since its value is replaced by the item's position: sections
        // 3 and 7 alone become ids 1 and 2.
        if (get(L"id").IsEmpty() || item.strRepeat.IsEmpty() || item.strHour.IsEmpty() ||
            item.strMinute.IsEmpty()) {
            content.clean = false;
            continue;
        }
        item.strId.Format(L"%d", static_cast<int>(content.items.size() + 1));
        content.items.push_back(item);
    }
    return content;
}

ClockFileContent ReadClockBytes(const std::string& bytes, UINT ansiCodePage) {
    bool lossless = true;
    ClockFileContent content = ParseClockText(DecodeProfileText(bytes, ansiCodePage, &lossless));
    if (!lossless) content.clean = false;
    return content;
}

// Numbers sections and ids from 1 by position and ignores each item's strId. An empty list gives
// only the two-byte mark, which ReadClockBytes reports as not clean.
std::string WriteClockBytes(const std::vector<stTimeItem>& items) {
    std::wstring text;
    for (size_t i = 0; i < items.size(); ++i) {
        const stTimeItem& item = items[i];
        std::wstring number = std::to_wstring(i + 1);
        text += L"[Item_" + number + L"]\r\n";
        text += L"id=" + number + L"\r\n";
        text += L"repeat=" + WritableValue(item.strRepeat) + L"\r\n";
        text += L"hou=" + WritableValue(item.strHour) + L"\r\n";
        text += L"min=" + WritableValue(item.strMinute) + L"\r\n";
        text += L"con=" + WritableValue(item.strContent) + L"\r\n";
    }
    std::string bytes(kUtf16Bom, 2);
    bytes.reserve(2 + text.size() * 2);
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>((ch >> 8) & 0xFF));
    }
    return bytes;
}
