// The tray icon record's size follows the installed Shell32.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "shell/tray/TrayIconSize.h"

namespace {

// Checks the two steps that pick the size of a tray icon record: a dotted version text is packed
// into one 64-bit number, and that number selects a NOTIFYICONDATAW size. The expected numbers put
// the major part at bit 48, the minor at bit 32 and the build at bit 16, so plain integer
// comparison orders versions. The low 16 bits stay zero, because a fourth part of the text is not
// counted. The second test passes the result of the first step into the second.
constexpr unsigned long long Version(unsigned long long major, unsigned long long minor,
                                     unsigned long long build) {
    return (major << 48) | (minor << 32) | (build << 16);
}

}  // namespace

TEST(TrayIconSize, VersionToUInt64TakesThreeParts) {
    const struct {
        const wchar_t* text;
        unsigned long long value;
    } cases[] = {
        {L"6.0.2900.5512", Version(6, 0, 2900)},
        {L"5.0.3900.7155", Version(5, 0, 3900)},
        {L"4.72.3110.0", Version(4, 72, 3110)},
        {L"10.0.19041.1", Version(10, 0, 19041)},
        {L"6.1", Version(6, 1, 0)},
        {L"7", Version(7, 0, 0)},
        {L"", 0},
        {L"x.y", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VersionToUInt64(c.text), c.value) << c.text;
    EXPECT_EQ(VersionToUInt64(nullptr), 0u);
}

TEST(TrayIconSize, RecordSizeFromTheShellVersion) {
    // The sizes the build's own headers give (they differ between 32 and 64 bits).
    const struct {
        const wchar_t* shellVersion;
        DWORD size;
    } cases[] = {
        {L"5.0.3900.7155", NOTIFYICONDATAW_V2_SIZE},
        {L"5.50.4134.100", NOTIFYICONDATAW_V2_SIZE},
        {L"6.0.2900.5512", sizeof(NOTIFYICONDATAW)},
        {L"6.1.7601.17514", sizeof(NOTIFYICONDATAW)},
        {L"10.0.19041.1", sizeof(NOTIFYICONDATAW)},
        {L"4.72.3110.0", NOTIFYICONDATAW_V1_SIZE},
        {L"4.0", NOTIFYICONDATAW_V1_SIZE},
        // A 6.0 without a build number knows the 6.0 record.
        {L"6.0.0.0", NOTIFYICONDATAW_V3_SIZE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotifyIconRecordSize(VersionToUInt64(c.shellVersion)), c.size) << c.shellVersion;
    }
    // The size table could not tell a wrong choice from a right one if these sizes were equal.
    EXPECT_LT(NOTIFYICONDATAW_V1_SIZE, NOTIFYICONDATAW_V2_SIZE);
    EXPECT_LT(NOTIFYICONDATAW_V2_SIZE, sizeof(NOTIFYICONDATAW));
}
