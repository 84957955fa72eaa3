// The player's extras on its real window, under a stand-in client window in
// this process, on the tests' display: the pop-ups in their three styles,
// the newbie card against the loopback portal, and the mute toggle. The
// program folder is this test program's own (skins\web beside it and
// bin\Config.ini pointing at the loopback portal).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/WinApp.h"
#include "framework/skin/GdiPlus.h"
#include "player/MainWnd.h"
#include "player/Message.h"
#include "player/resource.h"
#include "shell/common/CopyData.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Settings.h"
#include "tests/player/ExtrasFixture.h"
#include "tests/support/Harness.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/WindowTestEnvironment.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

// Records what a pop-up asks of its owner.
struct RecordingOwner : IPopupOwner {
    int tipCloses = 0;
    int cardCloses = 0;
    std::vector<CString> urls;
    void ArmTipClose() override { ++tipCloses; }
    void ArmCardClose() override { ++cardCloses; }
    void OpenUrlInClient(const CString& url) override { urls.push_back(url); }
};

bool ClickAt(HWND window, int x, int y) {
    return Xdotool("mousemove " + ScreenPointText(window, x, y) + " click 1");
}

// Off every window, so that a pop-up opens with no face lit.
bool ParkPointer() {
    return Xdotool("mousemove 0 0");
}

bool MoveTo(HWND window, int x, int y) {
    return Xdotool("mousemove " + ScreenPointText(window, x, y));
}

RECT WindowRect(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

// The pixel (x, y) of a window as drawn on the screen.
COLORREF WindowPixel(HWND window, int x, int y) {
    const RECT r = WindowRect(window);
    return ScreenShot(RECT{r.left + x, r.top + y, r.left + x + 1, r.top + y + 1}).Pixel(0, 0);
}

// Whether some pixel of the window's area (x, y, w, h) is within tolerance of colour.
bool AreaHasColour(HWND window, int x, int y, int w, int h, COLORREF colour, int tolerance) {
    const RECT r = WindowRect(window);
    ScreenShot shot(RECT{r.left + x, r.top + y, r.left + x + w, r.top + y + h});
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            if (ColourDistance(shot.Pixel(px, py), colour) <= tolerance) return true;
        }
    }
    return false;
}

// The colour of a skin picture's pixel as 0xRRGGBB (alpha ignored).
COLORREF SkinPixel(const wchar_t* name, int x, int y) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(
        Gdiplus::Bitmap::FromFile(GetModuleDir() + L"skins\\web\\" + name));
    Gdiplus::Color colour;
    if (!bitmap || bitmap->GetPixel(x, y, &colour) != Gdiplus::Ok) return 0xFFFFFFFF;
    return (colour.GetR() << 16) | (colour.GetG() << 8) | colour.GetB();
}

// Saves what the window shows beside the test program, for looking at a failure.
void SaveShot(HWND window, const wchar_t* name) {
    ScreenShot(WindowRect(window)).SavePng(GetModuleDir() + name + L".png");
}

// Waits for what the window shows at (x, y) to be near colour.
bool WaitForPixel(HWND window, int x, int y, COLORREF colour, int tolerance = 8) {
    return WaitUntil([&] { return ColourDistance(WindowPixel(window, x, y), colour) <= tolerance; },
                     kScreenWaitMs);
}

std::string ClipboardText() {
    std::string text;
    if (!::OpenClipboard(nullptr)) return text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(::GlobalLock(data))) {
            text = bytes;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

void PutOnClipboard(const char* text) {
    if (!::OpenClipboard(nullptr)) return;
    ::EmptyClipboard();
    const size_t size = strlen(text) + 1;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(::GlobalLock(memory), text, size);
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_TEXT, memory);
    ::CloseClipboard();
}

class PopupTest : public ExtrasTest {
protected:
    // A modeless pop-up of the style over a parent rectangle.
    std::unique_ptr<CMessage> Show(int style, const CString& text, const RECT& parent) {
        ParkPointer();
        auto popup = std::make_unique<CMessage>(m_owner, nullptr);
        popup->SetLayout(parent, style, text, 1);
        EXPECT_TRUE(popup->Create(IDD_PLAYER_MESSAGE, nullptr));
        popup->ShowWindow(SW_SHOW);
        EXPECT_TRUE(WaitForPixel(popup->GetSafeHwnd(), 10, popup->Layout().height - 10, 0xFAFAFA));
        return popup;
    }
    RecordingOwner m_owner;
};

}  // namespace

TEST_F(PopupTest, TipIsDrawnTopmostAndCentredAndItsButtonsArmTheClose) {
    const RECT parent = {100, 80, 1128, 687};
    std::unique_ptr<CMessage> tip = Show(kStyleTip, kShortcutMadeText, parent);
    HWND hwnd = tip->GetSafeHwnd();
    const RECT r = WindowRect(hwnd);
    EXPECT_EQ(r.left, 100 + (1028 - 260) / 2);
    EXPECT_EQ(r.top, 80 + (607 - 140) / 2);
    EXPECT_EQ(r.right - r.left, 260);
    EXPECT_EQ(r.bottom - r.top, 140);
    EXPECT_TRUE(::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    wchar_t title[32] = {};
    ::GetWindowTextW(hwnd, title, 32);
    EXPECT_STREQ(title, L"nusk\u63d0\u793a");

    // The frame's title strip, the notice label of titlebar.png at (5, 7),
    // the button's normal row and the body.
    ExpectOnScreen([&] {
        EXPECT_LE(ColourDistance(WindowPixel(hwnd, 150, 20), SkinPixel(L"message.png", 10, 20)), 8);
        EXPECT_LE(ColourDistance(WindowPixel(hwnd, 5 + 2, 7 + 9), SkinPixel(L"titlebar.png", 2, 72 + 9)), 24)
            << "the title label is row y 72 of titlebar.png";
        EXPECT_LE(ColourDistance(WindowPixel(hwnd, 80 + 3, 105 + 13), SkinPixel(L"btnno.png", 3, 13)), 8);
        EXPECT_TRUE(AreaHasColour(hwnd, 0, 60, 260, 20, 0x3A3F36, 40)) << "the tip's text";
    });

    // Hover rows: the button, then the close box.
    ASSERT_TRUE(MoveTo(hwnd, 80 + 45, 105 + 13));
    EXPECT_TRUE(WaitForPixel(hwnd, 80 + 3, 105 + 13, SkinPixel(L"btnno.png", 3, 26 + 13)));
    ASSERT_TRUE(MoveTo(hwnd, 260 - 16, 16));
    EXPECT_TRUE(WaitForPixel(hwnd, 260 - 29, 4, SkinPixel(L"closem.png", 2, 30 + 3)));
    EXPECT_TRUE(WaitForPixel(hwnd, 80 + 3, 105 + 13, SkinPixel(L"btnno.png", 3, 13)))
        << "one face lit at a time";

    ASSERT_TRUE(ClickAt(hwnd, 260 - 16, 16));
    EXPECT_TRUE(WaitUntil([&] { return m_owner.tipCloses == 1; }));
    ASSERT_TRUE(ClickAt(hwnd, 80 + 45, 105 + 13));
    EXPECT_TRUE(WaitUntil([&] { return m_owner.tipCloses == 2; }));
    // Esc (the dialog manager's cancel) takes the same way.
    ::SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_owner.tipCloses, 3);
    EXPECT_TRUE(::IsWindow(hwnd)) << "the owner ends it, not the pop-up itself";
}

TEST_F(PopupTest, LargerThanItsParentStillCentred) {
    std::unique_ptr<CMessage> tip = Show(kStyleTip, L"x", RECT{300, 300, 400, 340});
    const RECT r = WindowRect(tip->GetSafeHwnd());
    EXPECT_EQ(r.left, 300 + (100 - 260) / 2);
    EXPECT_EQ(r.top, 300 + (40 - 140) / 2);
}

TEST_F(PopupTest, PressOnTheBodyDragsPressOnAButtonDoesNot) {
    std::unique_ptr<CMessage> tip = Show(kStyleTip, L"x", RECT{100, 100, 600, 500});
    HWND hwnd = tip->GetSafeHwnd();
    const RECT before = WindowRect(hwnd);
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(hwnd, 30, 80) +
                        " mousedown 1 mousemove_relative 40 30 "
                        "mouseup 1"));
    EXPECT_TRUE(WaitUntil([&] { return WindowRect(hwnd).left == before.left + 40; }, 5000));
    const RECT moved = WindowRect(hwnd);
    // A drag would run inside the press's handling, to the release.
    MessageCounter presses(hwnd, WM_LBUTTONDOWN);
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(hwnd, 120, 118) +
                        " mousedown 1 mousemove_relative 40 30 "
                        "mouseup 1"));
    ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 1; })) << "the press on the button";
    ASSERT_TRUE(RoundTrip(hwnd));
    EXPECT_EQ(WindowRect(hwnd).left, moved.left);
}

TEST_F(PopupTest, QuestionAnswersOkCancelAndClose) {
    struct Case {
        const char* name;
        POINT spot;
        bool hoverFirst;
        INT_PTR result;
    } cases[] = {
        {"OK", {50 + 44, 100 + 13}, false, IDOK},
        {"Cancel", {159 + 44, 100 + 13}, false, IDCANCEL},
        {"close box", {260 - 16, 16}, true, IDCANCEL},
    };
    for (const Case& c : cases) {
        ParkPointer();
        CMessage question(m_owner, nullptr);
        question.SetLayout(RECT{100, 100, 700, 500}, kStyleQuestion, kShortcutQuestionText, 1);
        INT_PTR result = -2;
        bool drawn = false;
        const auto hwnd = [&] { return question.GetSafeHwnd(); };
        ModalScript script;
        script.Until([&] { return question.IsWindow() && ::IsWindowVisible(hwnd()); }, "the question shows")
            .Until([&] { return ColourDistance(WindowPixel(hwnd(), 150, 135), 0xFAFAFA) <= 8; },
                   "its body drawn")
            .Do([&] {
                drawn = WaitForPixel(hwnd(), 50 + 3, 100 + 13, SkinPixel(L"btn.png", 3, 13));
                if (c.hoverFirst) MoveTo(hwnd(), c.spot.x, c.spot.y);
                ClickAt(hwnd(), c.spot.x, c.spot.y);
            });
        script.Start();
        result = question.DoModal();
        EXPECT_TRUE(script.Finished()) << c.name << ": " << script.StoppedAt();
        EXPECT_FALSE(script.Forced()) << c.name;
        EXPECT_TRUE(drawn) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST_F(ExtrasTest, CardShowsTheNumberCopiesItAndLinksToTheInstructions) {
    ParkPointer();
    SetCardReply("ABC-123");
    CMainWnd& player = MakePlayer();
    ReadPage(L"7,Dragon,3,S3,http://127.0.0.1:9/i.ico,f,77,12");
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_NEWBIE_CARD, L"1"));
    CMessage* card = player.CardWnd();
    ASSERT_NE(card, nullptr);
    HWND hwnd = card->GetSafeHwnd();
    EXPECT_EQ(card->CardResult(), L"ABC-123");
    const std::vector<std::string> requests = CardRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("g_id=7&f_id=12?"), std::string::npos) << requests[0];

    // Topmost, centred over the player window, 300 x 180.
    EXPECT_TRUE(::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const RECT parent = WindowRect(player.GetSafeHwnd());
    const RECT r = WindowRect(hwnd);
    EXPECT_EQ(r.left, parent.left + (parent.right - parent.left - 300) / 2);
    EXPECT_EQ(r.top, parent.top + (parent.bottom - parent.top - 180) / 2);
    EXPECT_EQ(r.right - r.left, 300);

    // The card box, the copy button in white-on-blue, the grey link.
    ASSERT_TRUE(WaitForPixel(hwnd, 285, 100, 0xECDCA9));
    ExpectOnScreen([&] {
        EXPECT_LE(ColourDistance(WindowPixel(hwnd, 50 + 3, 123 + 12), SkinPixel(L"btnyes.png", 3, 12)), 8);
        EXPECT_TRUE(AreaHasColour(hwnd, 80, 52, 90, 18, 0x777777, 30));
        EXPECT_FALSE(AreaHasColour(hwnd, 80, 52, 90, 18, 0x26A6EC, 30));
        EXPECT_TRUE(AreaHasColour(hwnd, 34, 80, 100, 20, 0x3A3F36, 40)) << "the card number";
    });

    // The link lights up under the mouse and sends the instructions page; the card stays.
    ASSERT_TRUE(MoveTo(hwnd, 100, 60));
    EXPECT_TRUE(WaitUntil([&] { return AreaHasColour(hwnd, 80, 52, 90, 18, 0x26A6EC, 30); }, kScreenWaitMs));
    m_received.clear();
    ASSERT_TRUE(ClickAt(hwnd, 100, 60));
    ASSERT_TRUE(WaitUntil([&] { return !m_received.empty(); }));
    EXPECT_EQ(m_received[0].command, CD_OPEN_WEB_TAB);
    EXPECT_EQ(m_received[0].text, (GetHostBase(HostRole::kClient) + L"/client/card/?&gid=7").str());
    ASSERT_TRUE(RoundTrip(hwnd));
    ASSERT_TRUE(RoundTrip(player.GetSafeHwnd()));
    EXPECT_EQ(player.CardWnd(), card);

    // A second 1007 while it is shown does nothing.
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_NEWBIE_CARD, L"1"));
    EXPECT_EQ(player.CardWnd(), card);
    EXPECT_EQ(CardRequests().size(), 1u);

    // Copy: the number on the clipboard as ANSI text, and the card goes.
    PutOnClipboard("before");
    ASSERT_TRUE(MoveTo(hwnd, 50 + 44, 123 + 12));
    EXPECT_TRUE(WaitForPixel(hwnd, 50 + 3, 123 + 12, SkinPixel(L"btnyes.png", 3, 25 + 12))) << "hover row";
    ASSERT_TRUE(ClickAt(hwnd, 50 + 44, 123 + 12));
    EXPECT_TRUE(WaitUntil([&] { return player.CardWnd() == nullptr; }));
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(ClipboardText(), "ABC-123");
}

TEST_F(ExtrasTest, CardRefusalsShowOneCloseButton) {
    CMainWnd& player = MakePlayer();
    ReadPage(L"7,Dragon,3,S3,icon,f,77,12");
    struct Case {
        const char* name;
        int status;
        std::string body;
        double delay;
        const wchar_t* result;
    } cases[] = {
        {"-4", 200, "-4", 0, L"-4"},
        {"all given out", 200, "-2\r\n", 0, L"-2"},
        {"not found", 404, "<html>404</html>", 0, L"-1"},
        {"an error page with 200", 200, "<html><body>oops</body></html>", 0, L"-1"},
        {"a silent portal", 200, "ABC", 90.0, L"-1"},
    };
    for (const Case& c : cases) {
        ParkPointer();
        SetCardReply(c.body, c.status, c.delay);
        LARGE_INTEGER start, end, frequency;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&start);
        ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_NEWBIE_CARD, L"1", nullptr, 60000))
            << c.name;
        ::QueryPerformanceCounter(&end);
        const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        CMessage* card = player.CardWnd();
        ASSERT_NE(card, nullptr) << c.name;
        EXPECT_EQ(card->CardResult(), c.result) << c.name;
        // Far above the request's limits and far below the silent portal's delay.
        EXPECT_LT(seconds, 45.0) << c.name << ": the time-outs, not the portal, end the wait";
        HWND hwnd = card->GetSafeHwnd();
        // One centred close button; no copy button, no link, no card box.
        const bool drawn = WaitForPixel(hwnd, 110 + 3, 117 + 13, SkinPixel(L"btnno.png", 3, 13));
        if (!drawn) SaveShot(hwnd, L"refused");
        ASSERT_TRUE(drawn) << c.name;
        ExpectOnScreen([&] {
            EXPECT_FALSE(AreaHasColour(hwnd, 30, 75, 260, 30, 0xECDCA9, 4)) << c.name;
            EXPECT_TRUE(AreaHasColour(hwnd, 0, 70, 300, 40, 0x3A3F36, 40)) << c.name << ": the reason";
        });
        // Its close button: timer 26 ends it, and the next 1007 asks again.
        ASSERT_TRUE(ClickAt(hwnd, 110 + 44, 117 + 13));
        EXPECT_TRUE(WaitUntil([&] { return player.CardWnd() == nullptr; })) << c.name;
        EXPECT_FALSE(::IsWindow(hwnd));
    }
}

// A portal that answers the card request and then sends a byte a second,
// of its body, of its headers or of its chunked body's first chunk line
// (its card number would come after ten minutes): the player gives up
// within the request's limit and shows the refusal, and a message that came
// meanwhile is answered right after: by the request's own limits plus a
// loaded machine's slack, far below the trickle.
TEST_F(ExtrasTest, AStallingCardHostShowsTheRefusalAndThePlayerAnswersRightAfter) {
    // The refusal's button is probed in its normal face.
    CMainWnd& player = MakePlayer();
    ReadPage(L"7,Dragon,3,S3,icon,f,77,12");
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "\r\n";
    const struct {
        const char* what;
        double trickle, trickleHeaders, trickleChunk;
    } stalls[] = {{"body", 1.0, 0, 0}, {"headers", 0, 1.0, 0}, {"chunk line", 0, 0, 1.0}};
    for (const auto& stall : stalls) {
        SCOPED_TRACE(stall.what);
        ParkPointer();  // away from where the case before clicked
        SetCardReply(lines + "ABC-123", 200, 0, stall.trickle, stall.trickleHeaders, stall.trickleChunk);
        const HWND window = player.GetSafeHwnd();
        const size_t before = CardRequests().size();
        std::atomic<bool> answered{false}, stop{false};
        std::thread asker([&] {
            if (!WaitUntil([&] { return stop || CardRequests().size() > before; }, 120000) || stop) return;
            DWORD_PTR result = 0;
            answered = ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result) != 0;
        });
        LARGE_INTEGER start, end, frequency;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&start);
        const bool sent = SendCopyData(window, CD_PLAYER_NEWBIE_CARD, L"1", nullptr, 120000);
        ::QueryPerformanceCounter(&end);
        const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        // Handles this thread's messages, the other thread's among them.
        EXPECT_TRUE(WaitUntil([&] { return answered.load(); }, 120000));
        stop = true;
        asker.join();
        ASSERT_TRUE(sent);
        EXPECT_LT(seconds, CallBoundSeconds(kCardRequestLimits.totalMs, LateAllowanceMs(kCardRequestLimits)))
            << "the player waited past the request's limits";
        CMessage* card = player.CardWnd();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->CardResult(), L"-1");
        EXPECT_EQ(CardRequests().size(), before + 1);
        // The refusal's one close button, and no card box.
        HWND hwnd = card->GetSafeHwnd();
        const bool drawn = WaitForPixel(hwnd, 110 + 3, 117 + 13, SkinPixel(L"btnno.png", 3, 13));
        if (!drawn) SaveShot(hwnd, L"stalled");
        EXPECT_TRUE(drawn);
        EXPECT_FALSE(AreaHasColour(hwnd, 30, 75, 260, 30, 0xECDCA9, 4));
        // Closed by its button, for the next case to ask again.
        ASSERT_TRUE(ClickAt(hwnd, 110 + 44, 117 + 13));
        ASSERT_TRUE(WaitUntil([&] { return player.CardWnd() == nullptr; }));
    }
}

TEST_F(ExtrasTest, EscClosesTheCardOnceAndTheNextCommandShowsANewOne) {
    SetCardReply("XYZ");
    CMainWnd& player = MakePlayer();
    ReadPage(L"7,Dragon,3,S3,icon,f,77,12");
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_NEWBIE_CARD, L"1"));
    ASSERT_NE(player.CardWnd(), nullptr);
    HWND first = player.CardWnd()->GetSafeHwnd();
    // Esc as the program's message pump hands it on: through the pre-translate chain.
    MSG escape = {first, WM_KEYDOWN, VK_ESCAPE, 0};
    EXPECT_TRUE(TestApp().PreTranslateMessage(&escape));
    EXPECT_TRUE(WaitUntil([&] { return player.CardWnd() == nullptr; }));
    EXPECT_FALSE(::IsWindow(first));
    m_received.clear();
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_NEWBIE_CARD, L"1"));
    ASSERT_NE(player.CardWnd(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(player.CardWnd()->GetSafeHwnd()));
    EXPECT_EQ(CardRequests().size(), 2u);
}

TEST_F(ExtrasTest, MuteTogglesTheSoundFlagAndTheSession) {
    CMainWnd& player = MakePlayer();
    EXPECT_TRUE(player.SoundOn());
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_MUTE, L"1"));
        EXPECT_EQ(player.SoundOn(), i % 2 == 1) << i;
    }
    EXPECT_TRUE(::IsWindow(player.GetSafeHwnd()));
    m_received.clear();
    ASSERT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_MUTE, L"1"));
    EXPECT_TRUE(m_received.empty()) << "muting tells the client nothing";
}
