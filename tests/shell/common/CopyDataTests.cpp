// The copy-data sender: the receiver gets exactly the text with its
// terminator, and a receiver that stopped taking messages cannot hold the
// sender past its time-out.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "shell/common/CopyData.h"
#include "tests/support/Utf8.h"

namespace {

struct Received {
    ULONG_PTR command = 0;
    DWORD cbData = 0;
    std::wstring text;  // every character the data holds, terminator included
    HWND sender = nullptr;
    int count = 0;
};

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        auto* received = reinterpret_cast<Received*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // A send that timed out may still come through later, when its data is gone.
        if (!received) return 0;
        auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        received->command = data->dwData;
        received->cbData = data->cbData;
        received->text.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
        received->sender = reinterpret_cast<HWND>(wParam);
        ++received->count;
        return 77;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A window on a thread of its own, which takes messages until told to stop
// (pumping = false: it stops right after the window is made).
class ReceiverThread {
public:
    explicit ReceiverThread(bool pumping) {
        m_ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, pumping] { Run(pumping); });
        ::WaitForSingleObject(m_ready, 10000);
    }
    ~ReceiverThread() {
        ::SetEvent(m_release);
        if (m_window) ::PostMessageW(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
        ::CloseHandle(m_ready);
        ::CloseHandle(m_release);
    }
    HWND Window() const { return m_window; }
    const Received& Got() const { return m_received; }

private:
    void Run(bool pumping) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CopyDataReceiver";
        ::RegisterClassW(&wc);
        HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      wc.hInstance, nullptr);
        if (pumping) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_received));
        m_window = hwnd;
        ::SetEvent(m_ready);
        // A hung receiver: the thread waits without looking at its queue.
        if (!pumping) ::WaitForSingleObject(m_release, INFINITE);
        for (;;) {
            DWORD woke = ::MsgWaitForMultipleObjects(1, &m_release, FALSE, INFINITE, QS_ALLINPUT);
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            if (woke == WAIT_OBJECT_0) break;
        }
        ::DestroyWindow(hwnd);
    }

    HANDLE m_ready = nullptr;
    HANDLE m_release = nullptr;
    HWND m_window = nullptr;
    Received m_received;
    std::thread m_thread;
};

double MillisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

}  // namespace

TEST(CopyData, ReceiverGetsTheTextWithItsTerminator) {
    ReceiverThread receiver(true);
    ASSERT_NE(receiver.Window(), nullptr);
    struct Case {
        ULONG_PTR command;
        const wchar_t* text;
    } cases[] = {
        {CD_OPEN_GAME, L"123.45"},
        {CD_PLAYER_CREATED, L"0x1a2b,http://127.0.0.1/游戏?a=1"},
        {CD_PLAYER_REFRESH, L"1"},
        {CD_OPEN_WEB_TAB, L""},
    };
    HWND sender = reinterpret_cast<HWND>(0x1234);
    for (const Case& c : cases) {
        int before = receiver.Got().count;
        LRESULT reply = 0;
        EXPECT_TRUE(SendCopyData(receiver.Window(), c.command, c.text, sender, kCopyDataTimeoutMs, &reply));
        const Received& got = receiver.Got();
        EXPECT_EQ(got.count, before + 1);
        EXPECT_EQ(got.command, c.command);
        std::wstring expected = std::wstring(c.text) + L'\0';
        EXPECT_EQ(got.cbData, expected.size() * 2) << "(characters + 1) * 2";
        EXPECT_EQ(got.text, expected);
        EXPECT_EQ(got.sender, sender);
        EXPECT_EQ(reply, 77);
    }
}

TEST(CopyData, HungReceiverCannotHoldTheSenderPastItsTimeOut) {
    ReceiverThread hung(false);
    ASSERT_NE(hung.Window(), nullptr);
    for (UINT timeoutMs : {200u, 800u}) {
        LARGE_INTEGER start;
        ::QueryPerformanceCounter(&start);
        EXPECT_FALSE(SendCopyData(hung.Window(), CD_PLAYER_MUTE, L"1", nullptr, timeoutMs));
        // The receiver stays hung until the test ends: that the send came back
        // at all shows the time-out ended it. The bound only turns a sender
        // that waits for the receiver into a clear failure, far from any load.
        double spent = MillisecondsSince(start);
        EXPECT_LT(spent, 30000.0) << "the sender waited for the hung receiver";
    }
}

TEST(CopyData, NoWindowIsNoDelivery) {
    EXPECT_FALSE(SendCopyData(nullptr, CD_OPEN_GAME, L"1.2"));
    HWND gone =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(gone);
    EXPECT_FALSE(SendCopyData(gone, CD_OPEN_GAME, L"1.2"));
}

namespace {

COPYDATASTRUCT Data(const void* bytes, DWORD cbData) {
    COPYDATASTRUCT data = {};
    data.dwData = CD_PLAYER_CREATED;
    data.cbData = cbData;
    data.lpData = const_cast<void*>(bytes);
    return data;
}

}  // namespace

TEST(CopyDataReader, ReadsOnlyWithinTheDeclaredBytes) {
    const wchar_t text[] = L"0x1a,http://g/?a=1\0after";
    struct Case {
        const char* name;
        const void* bytes;
        DWORD cbData;
        const wchar_t* expected;
    } cases[] = {
        {"whole text with its terminator", text, 19 * 2, L"0x1a,http://g/?a=1"},
        {"stops at the first NUL", text, sizeof text, L"0x1a,http://g/?a=1"},
        {"no terminator: cut at cbData", text, 4 * 2, L"0x1a"},
        {"odd last byte dropped", text, 4 * 2 + 1, L"0x1a"},
        {"one byte is no character", text, 1, L""},
        {"cbData 0", text, 0, L""},
        {"lpData NULL", nullptr, 40, L""},
        {"lpData NULL and cbData 0", nullptr, 0, L""},
    };
    for (const Case& c : cases) {
        COPYDATASTRUCT data = Data(c.bytes, c.cbData);
        EXPECT_EQ(ReadCopyDataText(&data), c.expected) << c.name;
    }
    EXPECT_EQ(ReadCopyDataText(nullptr), L"");
}

TEST(CopyDataReader, TextWithoutTerminatorBeforeANoAccessPageIsReadToCbData) {
    SYSTEM_INFO info = {};
    ::GetSystemInfo(&info);
    const DWORD page = info.dwPageSize;
    auto* base = static_cast<BYTE*>(::VirtualAlloc(nullptr, page * 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(::VirtualProtect(base + page, page, PAGE_NOACCESS, &old));
    // Six characters, no NUL, the last one touching the page nobody may read.
    auto* text = reinterpret_cast<wchar_t*>(base + page - 12);
    for (int i = 0; i < 6; ++i) text[i] = L'a' + i;
    COPYDATASTRUCT data = Data(text, 12);
    EXPECT_EQ(ReadCopyDataText(&data), L"abcdef");
    // A sender that claims an odd length: the half character is not read.
    data = Data(text + 1, 11);
    EXPECT_EQ(ReadCopyDataText(&data), L"bcdef");
    ::VirtualFree(base, 0, MEM_RELEASE);
}

TEST(CopyDataReader, SplitAtTheFirstSeparator) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        const wchar_t* left;
        const wchar_t* right;
    } cases[] = {
        // 1000 and 1001: the handle never holds a comma, the URL may.
        {L"0x1a2b,http://g.cn/?a=1,2,0", L',', L"0x1a2b", L"http://g.cn/?a=1,2,0"},
        {L"0x1a2b,http://g.cn/", L',', L"0x1a2b", L"http://g.cn/"},
        {L"http://g.cn/", L',', L"", L"http://g.cn/"},
        {L"0x1a2b,", L',', L"0x1a2b", L""},
        {L"", L',', L"", L""},
        // 1003: game and server.
        {L"7.3", L'.', L"7", L"3"},
        {L"7.3.1", L'.', L"7", L"3.1"},
        {L"73", L'.', L"", L"73"},
        {L".3", L'.', L"", L"3"},
    };
    for (const Case& c : cases) {
        CopyDataParts parts = SplitCopyDataText(c.text, c.separator);
        EXPECT_EQ(parts.left, c.left) << c.text;
        EXPECT_EQ(parts.right, c.right) << c.text;
    }
}

TEST(CopyDataReader, HandlesAsHexText) {
    EXPECT_EQ(FormatHandleText(reinterpret_cast<HWND>(0x1a2b)), L"0x1a2b");
    EXPECT_EQ(ParseHandleText(L"0x1a2b"), reinterpret_cast<HWND>(0x1a2b));
    EXPECT_EQ(ParseHandleText(L"1A2B"), reinterpret_cast<HWND>(0x1a2b));
    EXPECT_EQ(ParseHandleText(L""), nullptr);
    EXPECT_EQ(ParseHandleText(L"zz"), nullptr);
    EXPECT_EQ(ParseHandleText(L"-"), nullptr);
    // The whole text is the number: malformed text names no window.
    for (const wchar_t* text : {L"-1", L"7-1", L" 1a", L"1a ", L"+1a", L"0x", L"0x-1", L"1a,2", L"0x1a2bz",
                                L"\uFF11", L"1ffffffff", L"ffffffffffffffff1a"}) {
        EXPECT_EQ(ParseHandleText(text), nullptr) << Narrow(text);
    }
    EXPECT_EQ(ParseHandleText(L"0X1A2B"), reinterpret_cast<HWND>(0x1a2b));
    EXPECT_EQ(ParseHandleText(L"ffffffff"), reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xffffffffu)));
    EXPECT_EQ(ParseHandleText(L"000000001a2b"), reinterpret_cast<HWND>(0x1a2b));
}
