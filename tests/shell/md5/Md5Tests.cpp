// MD5 of texts and files: the RFC 1321 suite, the padding boundaries, texts
// as their ANSI code-page bytes, files the ANSI code page cannot name, and a
// digest on a window's thread that keeps its messages flowing.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Handles.h"
#include "shell/common/Md5.h"
#include "tests/support/Utf8.h"

namespace {

// The same bytes the reference digests below were computed from with
// Linux md5sum: a linear congruential stream, its first n bytes per file.
std::string TestBytes(size_t length) {
    std::string bytes(length, '\0');
    uint32_t x = 2024;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>((x >> 16) & 0xff);
    }
    return bytes;
}

// Lower-case letters in a fixed pattern; a text of any length.
std::wstring TestText(size_t length) {
    std::wstring text(length, L'a');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<wchar_t>(L'a' + (i * 7) % 26);
    return text;
}

// A private folder in the temporary directory, removed with its files.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, base);
        m_path = std::wstring(base) + L"vel_md5_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                 std::to_wstring(::GetTickCount64());
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TempFolder() {
        for (const auto& file : m_files) ::DeleteFileW(file.c_str());
        ::RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring& Path() const { return m_path; }

    std::wstring Write(const std::wstring& name, const std::string& bytes) {
        std::wstring path = m_path + L"\\" + name;
        UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(file.IsValid());
        DWORD written = 0;
        if (!bytes.empty())
            ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        EXPECT_EQ(bytes.size(), written);
        m_files.push_back(path);
        return path;
    }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_files;
};

struct RfcCase {
    const char* text;
    const char* digest;
};

// RFC 1321, appendix A.5.
const RfcCase kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Rfc1321, EveryClassGivesTheListedDigests) {
    TempFolder folder;
    int index = 0;
    for (const auto& row : kRfcSuite) {
        SCOPED_TRACE(row.text);
        std::wstring wide = Widen(row.text);
        std::wstring expected = Widen(row.digest);

        CMd5A md5a;
        EXPECT_EQ(expected, md5a.GetMD5(wide.c_str()).str());
        EXPECT_STREQ(row.digest, md5a.MD5String(row.text));

        CFileMd5 text;
        EXPECT_EQ(expected, text.GetStringMD5(wide.c_str()).str());

        std::wstring path = folder.Write(L"rfc" + std::to_wstring(index++) + L".txt", row.text);
        CFileMd5 file;
        EXPECT_EQ(expected, file.GetFileMD5(path.c_str()).str());
        EXPECT_TRUE(file.GetErrorText().IsEmpty());
    }
}

struct LengthCase {
    size_t length;
    const char* digest;  // md5sum of TestBytes(length)
};

// Around the padding boundary (56 bytes), the block (64), 64 KiB and 256 KiB,
// and a file of several megabytes that spans several read pieces and slices
// between two looks at the message queue (1 MiB each) and ends inside a block.
const LengthCase kFileCases[] = {
    {0, "d41d8cd98f00b204e9800998ecf8427e"},
    {55, "a994d4ba36e26993d847e53bf712b537"},
    {56, "8620aba1b1c264cbca6b4e6c1137e5ae"},
    {63, "94d68c2c52c645c3eaccbe5d56955c3c"},
    {64, "c1a8e25b2e580a4f520e8d287c2e54e9"},
    {65, "2ccd62860f0da298919eba369563a821"},
    {65535, "e8c8b3d515391237d011d2845c1b8c03"},
    {65536, "094ecfc63cbfcad6dc602f6cd4dccf9e"},
    {65537, "1f478f3fc93e92ee8265cf5a74cbe9bb"},
    {262145, "390d6211ea3b9421ba6394556e8a6013"},
    {5 * 1024 * 1024 + 3, "a5d7bbb649d02c0de8779b016d804d7e"},
};

TEST(Md5Files, DigestsEqualMd5sumAcrossBlockBoundaries) {
    TempFolder folder;
    std::string all = TestBytes(kFileCases[sizeof(kFileCases) / sizeof(kFileCases[0]) - 1].length);
    for (const auto& row : kFileCases) {
        SCOPED_TRACE(row.length);
        std::wstring path =
            folder.Write(L"f" + std::to_wstring(row.length) + L".bin", all.substr(0, row.length));
        CFileMd5 md5;
        EXPECT_EQ(Widen(row.digest), md5.GetFileMD5(path.c_str()).str());
    }
}

TEST(Md5Files, CoreGivesTheSameDigestWhateverThePiecesFedToIt) {
    const LengthCase& big = kFileCases[sizeof(kFileCases) / sizeof(kFileCases[0]) - 1];
    std::string bytes = TestBytes(big.length);
    for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{100000}}) {
        SCOPED_TRACE(piece);
        Md5Context context;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            context.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
        }
        uint8_t digest[Md5Context::kDigestSize];
        context.Final(digest);
        EXPECT_EQ(big.digest, Md5ToHex(digest));
    }
}

struct TextCase {
    size_t length;
    const char* digest;  // md5sum of the ASCII bytes of TestText(length)
};

const TextCase kTextCases[] = {
    {0, "d41d8cd98f00b204e9800998ecf8427e"},     {55, "a423850901cc19bda820e14169e8a7ae"},
    {56, "a6be95aef9ae896877681971e82c050d"},    {63, "6ab137c840ef42e0281dc86e4b9cbe3b"},
    {64, "ce6e22000dda0f845d5f3e3600099e15"},    {65, "4f837f253924afeef88aea12e1a8e537"},
    {65537, "0e3fefef90592805e91a1aed79e5607c"},
};

TEST(Md5Texts, TextsOfBoundaryLengthsGiveTheStandardDigest) {
    for (const auto& row : kTextCases) {
        SCOPED_TRACE(row.length);
        std::wstring text = TestText(row.length);
        CMd5A md5a;
        EXPECT_EQ(Widen(row.digest), md5a.GetMD5(text.c_str()).str());
        CFileMd5 md5;
        EXPECT_EQ(Widen(row.digest), md5.GetStringMD5(text.c_str()).str());
    }
}

TEST(Md5Texts, TextIsDigestedAsItsAnsiCodePageBytes) {
    // The test run sets a Chinese locale; the expected values are the MD5 of
    // the GBK bytes of the text.
    ASSERT_EQ(936u, ::GetACP());
    const wchar_t chinese[] = L"中文摘要测试";
    const wchar_t gbkDigest[] = L"02e64a2ad0397fe3b14baaa6b807324b";
    const wchar_t utf8Digest[] = L"782d3b349cf3d83f0dd0ff0459a8b32d";

    CMd5A md5a;
    EXPECT_EQ(gbkDigest, md5a.GetMD5(chinese).str());
    CFileMd5 md5;
    EXPECT_EQ(gbkDigest, md5.GetStringMD5(chinese).str());
    EXPECT_NE(utf8Digest, md5.GetStringMD5(chinese).str());

    // A character the code page lacks becomes its default character "?".
    EXPECT_EQ(L"0166d849f21a9d699d896ea2a79a375f", md5.GetStringMD5(L"a\u0e01b").str());
}

TEST(Md5Files, UnreadableFilesGiveEmptyText) {
    TempFolder folder;
    std::wstring locked = folder.Write(L"locked.bin", "locked");
    UniqueHandle holder(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.IsValid());

    const std::wstring cases[] = {folder.Path() + L"\\missing.bin", folder.Path(), locked, L""};
    for (const auto& path : cases) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        CFileMd5 md5;
        EXPECT_TRUE(md5.GetFileMD5(path.c_str()).IsEmpty());
        EXPECT_FALSE(md5.GetErrorText().IsEmpty());
    }
}

TEST(Md5Files, NameOutsideTheAnsiCodePageStillDigests) {
    TempFolder folder;
    // Thai and German letters that code page 936 cannot encode.
    std::wstring path = folder.Write(L"\u0e01\u0e02_stra\u00dfe.bin", "abc");
    BOOL lossy = FALSE;
    ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
    ASSERT_TRUE(lossy) << "the name must not be representable in the ANSI code page";
    CFileMd5 md5;
    EXPECT_EQ(L"900150983cd24fb0d6963f7d28e17f72", md5.GetFileMD5(path.c_str()).str());
}

TEST(Md5Files, AnObjectCanDigestAgainAfterAFailure) {
    TempFolder folder;
    std::wstring path = folder.Write(L"again.txt", "abc");
    CFileMd5 md5;
    EXPECT_TRUE(md5.GetFileMD5((folder.Path() + L"\\none").c_str()).IsEmpty());
    EXPECT_EQ(L"900150983cd24fb0d6963f7d28e17f72", md5.GetFileMD5(path.c_str()).str());
    EXPECT_TRUE(md5.GetErrorText().IsEmpty());
}

// A message-only window that counts what reaches it, the way a UI thread's
// windows see their messages while a digest runs on that thread.
class CountingWindow {
public:
    static constexpr UINT kPing = WM_APP + 1;
    static constexpr UINT kArmTimer = WM_APP + 2;
    static constexpr UINT_PTR kTimerId = 1;

    CountingWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelMd5CountingWindow";
        ::RegisterClassW(&wc);
        m_hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   wc.hInstance, nullptr);
        ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CountingWindow() {
        ::KillTimer(m_hwnd, kTimerId);
        ::DestroyWindow(m_hwnd);
    }
    HWND Handle() const { return m_hwnd; }

    int pings = 0;
    int ticks = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CountingWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
        switch (msg) {
            case kPing:
                ++self->pings;
                return 0;
            case kArmTimer:
                ::SetTimer(hwnd, kTimerId, USER_TIMER_MINIMUM, nullptr);
                return 0;
            case WM_TIMER:
                ++self->ticks;
                return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
};

// The quit message left in the queue, if any; other messages are dropped.
bool TakeQuit(int& exitCode) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            exitCode = static_cast<int>(msg.wParam);
            return true;
        }
    }
    return false;
}

TEST(Md5Messages, FileDigestDispatchesMessagesBetweenBlocks) {
    // The first look at the queue arms a 10 ms timer. Its message can only
    // come at a later look, in the middle of the digest: no machine digests
    // this file in 10 ms.
    TempFolder folder;
    std::string bytes = TestBytes(48 * 1024 * 1024 + 5);
    std::wstring path = folder.Write(L"pump.bin", bytes);
    Md5Context reference;
    reference.Update(bytes.data(), bytes.size());
    uint8_t digest[Md5Context::kDigestSize];
    reference.Final(digest);

    CountingWindow window;
    ::PostMessageW(window.Handle(), CountingWindow::kArmTimer, 0, 0);
    CFileMd5 md5;
    EXPECT_EQ(Widen(Md5ToHex(digest).c_str()), md5.GetFileMD5(path.c_str()).str());
    EXPECT_GE(window.ticks, 1);
}

TEST(Md5Messages, QuitMessageSeenDuringADigestReachesTheCallersLoop) {
    TempFolder folder;
    const LengthCase& big = kFileCases[sizeof(kFileCases) / sizeof(kFileCases[0]) - 1];
    std::wstring path = folder.Write(L"quit.bin", TestBytes(big.length));
    std::wstring emptyPath = folder.Write(L"empty.bin", "");
    struct Digest {
        const char* name;
        std::function<CString(CFileMd5&)> run;
        std::wstring expected;
    };
    const Digest digests[] = {
        {"file", [&](CFileMd5& md5) { return md5.GetFileMD5(path.c_str()); }, Widen(big.digest)},
        {"text", [](CFileMd5& md5) { return md5.GetStringMD5(L"abc"); }, L"900150983cd24fb0d6963f7d28e17f72"},
        {"empty text", [](CFileMd5& md5) { return md5.GetStringMD5(L""); },
         L"d41d8cd98f00b204e9800998ecf8427e"},
        {"empty file", [&](CFileMd5& md5) { return md5.GetFileMD5(emptyPath.c_str()); },
         L"d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const auto& digest : digests) {
        SCOPED_TRACE(digest.name);
        CountingWindow window;
        for (int i = 0; i < 3; ++i) ::PostMessageW(window.Handle(), CountingWindow::kPing, 0, 0);
        ::PostQuitMessage(7);

        CFileMd5 md5;
        EXPECT_EQ(digest.expected, digest.run(md5).str());
        EXPECT_EQ(3, window.pings);
        int exitCode = 0;
        EXPECT_TRUE(TakeQuit(exitCode));
        EXPECT_EQ(7, exitCode);
    }
}

}  // namespace
