// The bytes that redirect waveOutWrite, for both builds, and which Windows
// versions take the Core Audio way.

#include <gtest/gtest.h>

#include "player/AudioSession.h"
#include "player/JumpPatch.h"

// Runs fixed tables through the jump builders and the version test, with no code patched and no
// sound device opened. A relative jump is E9 and a little-endian 32-bit distance counted from the
// end of its five bytes: 0x10001000 - (0x10000000 + 5) = 0xFFB, stored as FB 0F 00 00.
TEST(JumpPatch, RelativeJumpBytes) {
    struct Case {
        const char* name;
        uint64_t from, to;
        int bits;
        bool reachable;
        JumpPatch bytes;
    } cases[] = {
        {"32-bit forward", 0x10000000, 0x10001000, 32, true, {0xE9, 0xFB, 0x0F, 0x00, 0x00}},
        {"32-bit backward", 0x76001000, 0x00401000, 32, true, {0xE9, 0xFB, 0xFF, 0x3F, 0x8A}},
        {"32-bit across the top, wrapping", 0x00401000, 0xFFFF0000, 32, true, {0xE9, 0xFB, 0xEF, 0xBE, 0xFF}},
        {"64-bit in reach forward", 0x140001000, 0x140002000, 64, true, {0xE9, 0xFB, 0x0F, 0x00, 0x00}},
        {"64-bit in reach backward, the farthest",
         0x7FF000000000,
         0x7FEF80000005,
         64,
         true,
         {0xE9, 0x00, 0x00, 0x00, 0x80}},
        {"64-bit library far above the program", 0x6FFFFD2A1000, 0x140012340, 64, false, {}},
        {"64-bit just past the reach", 0x100000000, 0x100000000 + 5 + 0x80000000ull, 64, false, {}},
    };
    for (const Case& c : cases) {
        JumpPatch patch = {};
        EXPECT_EQ(MakeRelativeJump(c.from, c.to, c.bits, patch), c.reachable) << c.name;
        // For an unreachable target the expected bytes are all zero, so a refusal must leave no
        // partial jump in the patch.
        EXPECT_EQ(patch, c.bytes) << c.name;
        // The reach check takes no width. In 32 bits the distance wraps, so 0x00401000 gets to
        // 0xFFFF0000 although they lie over 2 GB apart.
        if (c.bits == 64) {
            EXPECT_EQ(IsWithinRelativeReach(c.from, c.to), c.reachable) << c.name;
        }
    }
}

TEST(JumpPatch, RelayJumpsToTheAbsoluteAddress) {
    // A library far from the program: the patch reaches a relay near the
    // library, and the relay holds the hook's full address.
    const uint64_t target = 0x6FFFFD2A1000, hook = 0x140012340, relay = target - 0x10000;
    JumpPatch patch = {};
    ASSERT_FALSE(MakeRelativeJump(target, hook, 64, patch));
    ASSERT_TRUE(MakeRelativeJump(target, relay, 64, patch));
    // The relay lies 0x10000 below the target, so the distance is -0x10000 - 5 = 0xFFFEFFFB.
    EXPECT_EQ(patch, (JumpPatch{0xE9, 0xFB, 0xFF, 0xFE, 0xFF}));
    const AbsoluteJump code = MakeAbsoluteJump(hook);
    // FF 25 with a zero offset jumps through the eight bytes right after it, which hold
    // 0x140012340 lowest byte first.
    EXPECT_EQ(code, (AbsoluteJump{0xFF, 0x25, 0, 0, 0, 0, 0x40, 0x23, 0x01, 0x40, 0x01, 0, 0, 0}));
}

TEST(AudioSession, OnlyWindows7TakesCoreAudio) {
    struct Case {
        DWORD platform, major, minor;
        bool windows7;
    } cases[] = {
        {VER_PLATFORM_WIN32_NT, 6, 1, true},  {VER_PLATFORM_WIN32_NT, 6, 0, false},
        {VER_PLATFORM_WIN32_NT, 6, 2, false}, {VER_PLATFORM_WIN32_NT, 10, 0, false},
        {VER_PLATFORM_WIN32_NT, 5, 1, false}, {VER_PLATFORM_WIN32_WINDOWS, 6, 1, false},
    };
    // Version 6.1 counts only together with the NT platform.
    for (const Case& c : cases) {
        EXPECT_EQ(IsWindows7Version(c.platform, c.major, c.minor), c.windows7)
            << c.platform << " " << c.major << "." << c.minor;
    }
}
