#include <gtest/gtest.h>

#include <cwctype>

#include "shell/common/Scrambler.h"

namespace {

bool AllDigits(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        if (!std::iswdigit(text[i])) return false;
    }
    return true;
}

}  // namespace

TEST(Scrambler, RoundTripsTheTextsThatAreReadBack) {
    CString printableAscii;
    for (wchar_t ch = 0x20; ch < 0x7F; ++ch) printableAscii += ch;
    const wchar_t* texts[] = {
        // MAC address texts.
        L"00-1A-2B-3C-4D-5E",
        L"FF-FF-FF-FF-FF-FF",
        L"00-00-00-00-00-00",
        L"A",
        // Board and disk serial numbers, and the fallback GUID text.
        L"WINEHDISK",
        L"None",
        L"To be filled by O.E.M.",
        L"S3Z1NB0K123456X",
        L"WD-WCC4N1234567",
        L"Default string",
        L"0123456789ABCDEF0123456789ABCDEF",
        L"NoneWINEHDISK",
        printableAscii,
    };
    for (const wchar_t* text : texts) {
        CString scrambled = ScrambleText(text);
        EXPECT_TRUE(AllDigits(scrambled)) << scrambled.str().size();
        EXPECT_EQ(scrambled.GetLength(), 5 + 3 * CString(text).GetLength() + 3);
        EXPECT_EQ(UnscrambleText(scrambled), text);
    }
}

// Stored files must stay readable: the form of a known text never changes.
TEST(Scrambler, FormIsFixedAcrossVersions) {
    EXPECT_EQ(ScrambleText(L"0A-f"),
              L"73016"
              L"192"
              L"260"
              L"180"
              L"408"
              L"529");
    EXPECT_EQ(UnscrambleText(L"73016192260180408529"), L"0A-f");
    EXPECT_EQ(ScrambleText(L"A").GetLength(), 11);
}

TEST(Scrambler, EmptyText) {
    EXPECT_EQ(ScrambleText(L""), L"");
    EXPECT_EQ(UnscrambleText(L""), L"");
}

// Exactly the units whose product has three digits read back (with another
// character after them: alone, a short last group still reads back).
TEST(Scrambler, RoundTripRangeOfTheFactor) {
    int first = -1, last = -1, count = 0;
    for (int unit = 1; unit <= 0xFFFF; ++unit) {
        CString text = CString(static_cast<wchar_t>(unit)) + L"A";
        if (UnscrambleText(ScrambleText(text)) == text) {
            if (first < 0) first = unit;
            last = unit;
            ++count;
        }
    }
    EXPECT_EQ(first, 25);
    EXPECT_EQ(last, 249);
    EXPECT_EQ(count, last - first + 1);
}

TEST(Scrambler, ReaderSkipsPrefixAndSuffixWithoutLookingAtThem) {
    const CString body = L"260264268";  // "ABC"
    for (const wchar_t* frame : {L"73016|529", L"00000|000", L"abcde|xyz", L"     |   "}) {
        CString framing(frame);
        CString scrambled = framing.Left(5) + body + framing.Mid(6);
        EXPECT_EQ(UnscrambleText(scrambled), L"ABC");
    }
}

TEST(Scrambler, ReaderEdgeCases) {
    struct Case {
        const wchar_t* scrambled;
        CString text;
    } cases[] = {
        // Eight characters or fewer leave nothing between prefix and suffix.
        {L"7", L""},
        {L"73016529", L""},
        // A group that is no multiple of the factor gives the truncated quotient.
        {L"73016261529", L"A"},
        {L"73016263529", L"A"},
        // A last group of fewer than three digits.
        {L"7301626026529", CString(L"A") + CString(static_cast<wchar_t>(6))},
        // Groups read as the runtime reads numbers: blanks, a sign, then digits.
        {L"73016 40529", CString(static_cast<wchar_t>(10))},
        {L"73016-40529", CString(static_cast<wchar_t>(0xFFF6))},
        {L"730162x0529", CString(static_cast<wchar_t>(0))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnscrambleText(c.scrambled), c.text) << CString(c.scrambled).GetLength();
    }
}

TEST(Scrambler, SmallHelpers) {
    EXPECT_EQ(IntToCString(0), L"0");
    EXPECT_EQ(IntToCString(-42), L"-42");
    EXPECT_EQ(IntToCString(2147483647), L"2147483647");
    EXPECT_EQ(CharToCString(0x41), L"A");
    EXPECT_EQ(CharToCString(0x10041), L"A");
    EXPECT_EQ(CharToCString(0x4E2D), L"\x4E2D");
    EXPECT_EQ(CharToCString(0).GetLength(), 1);
}
