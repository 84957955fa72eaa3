/*
 * Packs a dotted version into one comparable number and picks from it the tray record size for
 * that shell.
 */
#include "shell/tray/TrayIconSize.h"

#include <shellapi.h>

#include <cwchar>

unsigned long long VersionToUInt64(const wchar_t* text) {
    unsigned long long value = 0;
    const wchar_t* part = text ? text : L"";
    for (int field = 0; field < 3; ++field) {
        // wcstoul stops at the dot and gives 0 for text without digits; the mask keeps a part of
        // 65536 or more out of the neighbouring field.
        unsigned long number = std::wcstoul(part, nullptr, 10) & 0xFFFF;
        value |= static_cast<unsigned long long>(number) << (48 - 16 * field);
        const wchar_t* dot = std::wcschr(part, L'.');
        if (!dot) break;
        part = dot + 1;
    }
    return value;
}

DWORD NotifyIconRecordSize(unsigned long long version) {
    const unsigned long long major = version >> 48;
    const unsigned long long minor = (version >> 32) & 0xFFFF;
    const unsigned long long build = (version >> 16) & 0xFFFF;
    // Version 6.1 passes by its minor number alone, while 6.0.2900 needs its build of 2900.
    if (major > 6 || (major == 6 && minor > 0) || (major == 6 && minor == 0 && build != 0)) {
        return sizeof(NOTIFYICONDATAW);
    }
    // 6.0 without a build number was never released; it knows at least the
    // 6.0 record (everything before the balloon icon).
    if (major == 6) return NOTIFYICONDATAW_V3_SIZE;
    if (major == 5) return NOTIFYICONDATAW_V2_SIZE;
    return NOTIFYICONDATAW_V1_SIZE;
}
