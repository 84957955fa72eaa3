/*
 * Pins down the string class's behaviour at its edges: searches, substrings, trimming, case,
 * formatting and direct buffer access. Each test builds its own strings, so order between tests
 * does not matter. Within a test, later checks may rely on what earlier calls left in the string.
 */
#include <gtest/gtest.h>

#include "framework/CString.h"

TEST(CString, FindFromIndex) {
    CString s(L"app ss.123.45");
    EXPECT_EQ(s.Find(L"ss."), 4);
    EXPECT_EQ(s.Find(L"."), 6);
    // The start index is inclusive and the result counts from the string's beginning: from 7, the
    // next dot is at 10.
    EXPECT_EQ(s.Find(L".", 7), 10);
    EXPECT_EQ(s.Find(L"zz."), -1);
    EXPECT_EQ(s.Find(L"app", 0), 0);
    EXPECT_EQ(s.Find(L"x", -1), -1);
    // An empty needle matches even at the very end, while a start beyond the end finds nothing.
    EXPECT_EQ(s.Find(L"", s.GetLength()), s.GetLength());
    EXPECT_EQ(s.Find(L'.', 100), -1);
    EXPECT_EQ(s.ReverseFind(L'.'), 10);
    EXPECT_EQ(CString().ReverseFind(L'.'), -1);
}

TEST(CString, SubstringsClamp) {
    struct Case {
        const wchar_t* text;
        int first, count;
        const wchar_t* mid;
    } cases[] = {
        {L"abcdef", 2, 3, L"cde"}, {L"abcdef", 4, 10, L"ef"}, {L"abcdef", -3, 2, L"ab"},
        {L"abcdef", 6, 1, L""},    {L"abcdef", 9, 1, L""},    {L"abcdef", 1, -1, L""},
        {L"", 0, 5, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.text).Mid(c.first, c.count), c.mid) << c.text << " " << c.first << " " << c.count;
    }
    CString s(L"abcdef");
    EXPECT_EQ(s.Mid(3), L"def");
    EXPECT_EQ(s.Mid(-1), L"abcdef");
    EXPECT_EQ(s.Left(2), L"ab");
    EXPECT_EQ(s.Left(20), L"abcdef");
    EXPECT_EQ(s.Left(-2), L"");
    EXPECT_EQ(s.Right(2), L"ef");
    EXPECT_EQ(s.Right(20), L"abcdef");
    EXPECT_EQ(s.Right(-1), L"");
}

TEST(CString, TrimAndCase) {
    CString s(L" \t Auto \r\n");
    EXPECT_EQ(s.Trim(), L"Auto");
    CString left(L"  x "), right(L"  x ");
    EXPECT_EQ(left.TrimLeft(), L"x ");
    EXPECT_EQ(right.TrimRight(), L"  x");
    CString mixed(L"AbC");
    EXPECT_EQ(CString(mixed).MakeUpper(), L"ABC");
    EXPECT_EQ(CString(mixed).MakeLower(), L"abc");
    EXPECT_EQ(mixed.CompareNoCase(L"aBc"), 0);
    EXPECT_NE(mixed.Compare(L"aBc"), 0);
}

TEST(CString, FormatUsesWideStringsForPercentS) {
    CString s;
    s.Format(L"%s Log Trace", L"nusk");
    EXPECT_EQ(s, L"nusk Log Trace");
    s.Format(L"%s%s%s|%d|%02X", L"C:", L"\\dir\\", L"bin\\Log.dat", -7, 0xAB);
    EXPECT_EQ(s, L"C:\\dir\\bin\\Log.dat|-7|AB");
    s.AppendFormat(L"+%ls", L"x");
    EXPECT_EQ(s, L"C:\\dir\\bin\\Log.dat|-7|AB+x");
    // Text longer than any fixed buffer.
    std::wstring longText(5000, L'z');
    // The two brackets bring 5000 characters to 5002.
    s.Format(L"[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(FormatString(L"%s-%d", L"\u4e2d\u6587", 3), L"\u4e2d\u6587-3");
}

TEST(CString, ReplaceAndBuffer) {
    CString s(L"a.b.c");
    // Inserted dots are not searched again, so two matches give a count of 2.
    EXPECT_EQ(s.Replace(L".", L".."), 2);
    EXPECT_EQ(s, L"a..b..c");
    wchar_t* buffer = s.GetBuffer(64);
    wcscpy(buffer, L"abc");
    // Takes the length from the terminator written into the buffer, so 7 becomes 3.
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s[1], L'b');
    // Reading past the length yields a null character.
    EXPECT_EQ(s[9], L'\0');
}
