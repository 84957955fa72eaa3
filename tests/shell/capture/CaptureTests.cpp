// The screen capture on the real main window, under a real mouse and
// keyboard, over a window of known colour blocks: the frozen, darkened
// picture, the magnifier, the toolbar, moving and resizing, the pen, and
// the output to the clipboard and to files.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "framework/Handles.h"
#include "framework/skin/GdiPlus.h"
#include "shell/capture/CaptureFile.h"
#include "shell/capture/CaptureLogic.h"
#include "shell/capture/CatchScreen.h"
#include "shell/capture/Elastica.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"

using namespace harness;

namespace {

// The blocks window: four 240 x 180 blocks at (kBlocksX, kBlocksY).
constexpr int kBlocksX = 40;
constexpr int kBlocksY = 140;
constexpr int kBlockW = 240;
constexpr int kBlockH = 180;
const COLORREF kBlockColours[4] = {RGB(200, 40, 40), RGB(40, 180, 60), RGB(40, 60, 200), RGB(230, 200, 40)};

// 0xRRGGBB as harness pixels give it.
COLORREF Rgb(COLORREF colorref) {
    return (GetRValue(colorref) << 16) | (GetGValue(colorref) << 8) | GetBValue(colorref);
}

// The screen at about 61 % (black at alpha 100 over it).
COLORREF Veiled(COLORREF rgb) {
    auto dark = [](int c) { return c * 155 / 255; };
    return (dark((rgb >> 16) & 0xFF) << 16) | (dark((rgb >> 8) & 0xFF) << 8) | dark(rgb & 0xFF);
}

class BlocksWnd : public CWnd {
public:
    // Shown without taking the activation from its owner, the main window.
    // Were it active, the click on the main window's capture button would
    // activate the main window, which Wine raises over the blocks before it
    // raises its owned windows again: the blocks' part under the main window
    // then shows the main window's pixels until this thread handles the
    // exposure, after the click's handler has frozen the screen.
    bool Create(HWND owner) {
        CString cls = RegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW));
        if (!CreateEx(0, cls, L"blocks", WS_POPUP, kBlocksX, kBlocksY, 2 * kBlockW, 2 * kBlockH, owner))
            return false;
        ShowWindow(SW_SHOWNOACTIVATE);
        return true;
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_ERASEBKGND) return TRUE;
        if (msg != WM_PAINT) return CWnd::WindowProc(msg, wParam, lParam);
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        for (int i = 0; i < 4; ++i) {
            RECT block = {(i % 2) * kBlockW, (i / 2) * kBlockH, (i % 2 + 1) * kBlockW, (i / 2 + 1) * kBlockH};
            HBRUSH brush = ::CreateSolidBrush(kBlockColours[i]);
            ::FillRect(dc, &block, brush);
            ::DeleteObject(brush);
        }
        ::EndPaint(m_hWnd, &paint);
        return 0;
    }
};

// A bitmap's pixels as 0xRRGGBB rows, top-down.
struct Picture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    COLORREF At(int x, int y) const { return pixels[y * width + x] & 0xFFFFFF; }
};

Picture FromDib(const BITMAPINFO* info) {
    Picture p;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    p.width = h.biWidth;
    p.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    HDC screen = ::GetDC(nullptr);
    const BYTE* bits = reinterpret_cast<const BYTE*>(info) + h.biSize +
                       (h.biCompression == BI_BITFIELDS ? 12 : 0) + h.biClrUsed * sizeof(RGBQUAD);
    HBITMAP bitmap = ::CreateDIBitmap(screen, &h, CBM_INIT, bits, info, DIB_RGB_COLORS);
    BITMAPINFO want = {};
    want.bmiHeader = {sizeof(BITMAPINFOHEADER), p.width, -p.height, 1, 32, BI_RGB};
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    ::GetDIBits(screen, bitmap, 0, p.height, p.pixels.data(), &want, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::ReleaseDC(nullptr, screen);
    return p;
}

// The clipboard's bitmap as CF_DIB; empty when there is none.
Picture ClipboardPicture() {
    Picture p;
    if (!::OpenClipboard(nullptr)) return p;
    if (HANDLE data = ::GetClipboardData(CF_DIB)) {
        if (auto* info = static_cast<BITMAPINFO*>(::GlobalLock(data))) {
            p = FromDib(info);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return p;
}

void PutTextOnClipboard() {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE, 8);
    std::memcpy(::GlobalLock(text), L"old", 8);
    ::GlobalUnlock(text);
    ::SetClipboardData(CF_UNICODETEXT, text);
    ::CloseClipboard();
}

Picture FilePicture(const wchar_t* path) {
    Picture p;
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromFile(path));
    if (!image || image->GetLastStatus() != Gdiplus::Ok) return p;
    p.width = static_cast<int>(image->GetWidth());
    p.height = static_cast<int>(image->GetHeight());
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            Gdiplus::Color c;
            image->GetPixel(x, y, &c);
            p.pixels.push_back(c.GetValue() & 0xFFFFFF);
        }
    }
    return p;
}

// Pixels of the picture that differ from the frozen screen inside `area` by more than `tolerance`.
int Mismatches(const Picture& picture, const ScreenShot& frozen, const RECT& area, int tolerance = 0) {
    if (picture.width != area.right - area.left || picture.height != area.bottom - area.top) return -1;
    int bad = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (ColourDistance(picture.At(x, y), frozen.Pixel(area.left + x, area.top + y)) > tolerance)
                ++bad;
        }
    }
    return bad;
}

std::string Pt(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}

// A selection over the four blocks' meeting point.
const RECT kSelection = {kBlocksX + 200, kBlocksY + 140, kBlocksX + 300, kBlocksY + 220};

class CaptureTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        m_seams = RecordingSeams();
        m_seams.capture.savePrompt = [this](HWND, const CString& proposed) {
            m_proposedNames.push_back(proposed);
            return m_saveChoice;
        };
        m_seams.capture.messageBox = [this](HWND, const CString& text, const CString&, UINT) {
            m_messages.push_back(text);
            return IDOK;
        };
    }
    void TearDown() override {
        Xdotool("mouseup 1");
        m_blocks.reset();
        MainWndTest::TearDown();
    }

    // The main window at the right, the blocks window over its left part.
    void ShowMainAndBlocks(MainWndSeams* seams = nullptr) {
        CMainWnd& main = CreateMain(seams ? *seams : m_seams);
        ShowMain();
        // The capture button shows while a player's tab is selected.
        HWND player = ::CreateWindowExW(0, L"STATIC", L"player", WS_CHILD, 1, 86, 100, 100, Main(), nullptr,
                                        nullptr, nullptr);
        main.AddTab(L"http://127.0.0.1/game", player, L"game", kTabPlayer, 1, 0);
        main.Invalidate();
        ASSERT_TRUE(WaitUntil([&] { return !IsHiddenRect(main.Buttons().Rect(MainButton::kCapture)); }));
        main.SetWindowPos(nullptr, 250, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_blocks = std::make_unique<BlocksWnd>();
        ASSERT_TRUE(m_blocks->Create(Main()));
        ASSERT_EQ(::GetActiveWindow(), Main());
        m_blocks->UpdateWindow();
        // Every pixel of the four blocks, not one: on a busy machine the X
        // server shows a painted window in parts, and a capture frozen in
        // between holds white where a block should be.
        ASSERT_TRUE(WaitUntil(BlocksOnScreen)) << "the blocks window was not drawn whole";
    }
    static bool BlocksOnScreen() {
        const ScreenShot shot(RECT{kBlocksX, kBlocksY, kBlocksX + 2 * kBlockW, kBlocksY + 2 * kBlockH});
        for (int y = 0; y < shot.Height(); ++y) {
            for (int x = 0; x < shot.Width(); ++x) {
                const int block = (y / kBlockH) * 2 + x / kBlockW;
                if (shot.Pixel(x, y) != Rgb(kBlockColours[block])) return false;
            }
        }
        return true;
    }

    // A real click on the capture button; waits for the darkened picture.
    CCatchScreen& StartCapture() {
        // The screen the capture will freeze, once it shows the blocks whole
        // again. A capture that ended just now activated the main window,
        // which Wine raised over the blocks, its owned window: they go back
        // on top, without taking the activation, and the X server shows them
        // once they have been drawn anew.
        ::SetWindowPos(*m_blocks, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EXPECT_TRUE(WaitUntil(BlocksOnScreen, kScreenWaitMs)) << "the blocks window was not drawn whole";
        m_frozen = std::make_unique<ScreenShot>();
        // A fresh hover first: the pointer may still stand where the last capture's window was.
        ParkPointer();
        MoveOntoCentre(m_main->Buttons().Rect(MainButton::kCapture));
        EXPECT_TRUE(WaitUntil([&] { return m_main->Buttons().State(MainButton::kCapture) == 1; }));
        // A click within the double-click time of the last one on the button
        // would arrive as a double-click, which the button does not take.
        WaitUntil([&] { return ::GetTickCount64() - m_lastButtonClick > ::GetDoubleClickTime() + 100; });
        Xdotool("click 1");
        m_lastButtonClick = ::GetTickCount64();
        EXPECT_TRUE(WaitUntil([&] { return m_main->ScreenCapture() != nullptr; }));
        CCatchScreen* capture = m_main->ScreenCapture();
        if (!capture) throw std::runtime_error("the capture did not start");
        EXPECT_TRUE(WaitUntil([&] {
            return ColourDistance(ScreenShot(RECT{kBlocksX + 10, kBlocksY + 10, kBlocksX + 11, kBlocksY + 11})
                                      .Pixel(0, 0),
                                  Veiled(Rgb(kBlockColours[0]))) <= 3;
        })) << "the darkened picture did not appear";
        return *capture;
    }

    // Drags a selection with the real mouse, in steps.
    void Drag(int x0, int y0, int x1, int y1) {
        Xdotool("mousemove " + Pt(x0, y0) + " mousedown 1 mousemove " + Pt((x0 + x1) / 2, (y0 + y1) / 2) +
                " mousemove " + Pt(x1, y1) + " mouseup 1");
    }
    bool SelectionIs(const RECT& expected) const {
        const RECT& s = m_main->ScreenCapture()->Selection();
        return ::EqualRect(&s, &expected) != FALSE;
    }
    bool ToolbarShown() const {
        CElastica* toolbar = m_main->ScreenCapture() ? m_main->ScreenCapture()->Toolbar() : nullptr;
        return toolbar && toolbar->IsWindowVisible();
    }
    // Screen text of the centre of a toolbar button.
    std::string ToolbarButton(int id) const {
        CElastica* toolbar = m_main->ScreenCapture()->Toolbar();
        const RECT& r = toolbar->Buttons().Rect(id);
        return ScreenPointText(*toolbar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Hovers a toolbar button and clicks it.
    void ClickToolbar(int id) {
        ASSERT_TRUE(WaitUntil([&] { return ToolbarShown(); }));
        const std::string at = ToolbarButton(id);
        Xdotool("mousemove " + at);
        CElastica* toolbar = m_main->ScreenCapture()->Toolbar();
        ASSERT_TRUE(WaitUntil([&] { return toolbar->Buttons().Row(id) == kRowHover; }));
        Xdotool("click 1");
    }
    bool CaptureEnded() const { return m_main->ScreenCapture() == nullptr; }
    // Pixels of the toolbar (on screen at `bar`) that differ from its plain
    // face, inside and outside `area` (toolbar coordinates).
    static void ToolbarChanges(const RECT& bar, const ScreenShot& plain, const RECT& area, int& inside,
                               int& outside) {
        const ScreenShot now(bar);
        inside = outside = 0;
        for (int y = 0; y < now.Height(); ++y) {
            for (int x = 0; x < now.Width(); ++x) {
                if (now.Pixel(x, y) == plain.Pixel(x, y)) continue;
                const POINT p = {x, y};
                ++(::PtInRect(&area, p) ? inside : outside);
            }
        }
    }
    // A capture whose selection is kSelection, its toolbar shown.
    CCatchScreen& StartWithSelection() {
        ShowMainAndBlocks();
        CCatchScreen& capture = StartCapture();
        Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
        EXPECT_TRUE(WaitUntil([&] { return SelectionIs(kSelection) && ToolbarShown(); }));
        return capture;
    }
    // The pointer off the toolbar, inside the selection.
    void PointerInSelection() { Xdotool("mousemove " + Pt(kSelection.left + 50, kSelection.top + 40)); }
    // Whether the screen shot `shot`, taken from `origin`, shows the toolbar
    // at `bar` drawn: its blue border on all four sides.
    static bool ShowsToolbar(const ScreenShot& shot, POINT origin, const RECT& bar) {
        const int x = bar.left - origin.x, y = bar.top - origin.y;
        const int w = bar.right - bar.left, h = bar.bottom - bar.top;
        constexpr COLORREF kBorder = 0x0782BC;
        return shot.Pixel(x + w / 2, y) == kBorder && shot.Pixel(x + w / 2, y + h - 1) == kBorder &&
               shot.Pixel(x, y + h / 2) == kBorder && shot.Pixel(x + w - 1, y + h / 2) == kBorder;
    }
    // The toolbar's place on screen, and its face there with no button lit,
    // once it has been drawn.
    ScreenShot PlainToolbar(const CElastica& toolbar, RECT& bar) {
        ::GetWindowRect(toolbar, &bar);
        PointerInSelection();
        const RECT at = bar;
        return WaitForScreen(bar, [&](const ScreenShot& shot) {
            return ShowsToolbar(shot, POINT{at.left, at.top}, at);
        });
    }
    // Where a button's hover face is drawn (toolbar coordinates): the finish button's is 48 pixels wide.
    static RECT HoverFace(const CElastica& toolbar, int id) {
        RECT face = toolbar.Buttons().Rect(id);
        if (id == CElastica::kFinish) face.right = face.left + 48;
        return face;
    }
    // The main window takes the mouse again: its buttons hover.
    void ExpectMainUsable() {
        EXPECT_TRUE(::IsWindowEnabled(Main()));
        ParkPointer();
        MoveOntoCentre(m_main->Buttons().Rect(MainButton::kOption));
        EXPECT_TRUE(WaitUntil([&] { return m_main->Buttons().State(MainButton::kOption) == 1; }))
            << "the main window does not take the mouse";
    }

    MainWndSeams m_seams;
    CaptureSaveChoice m_saveChoice;
    std::vector<CString> m_proposedNames;
    std::vector<CString> m_messages;
    std::unique_ptr<BlocksWnd> m_blocks;
    std::unique_ptr<ScreenShot> m_frozen;
    ULONGLONG m_lastButtonClick = 0;
};

}  // namespace

TEST_F(CaptureTest, DragShowsTheFrozenScreenDarkOutsideAndClearInsideWithTheToolbarUnder) {
    ShowMainAndBlocks();
    CCatchScreen& capture = StartCapture();
    // The whole screen, darkened; the blocks window's place included.
    ExpectOnScreen([] {
        ScreenShot veiled;
        EXPECT_LE(ColourDistance(veiled.Pixel(kBlocksX + 400, kBlocksY + 300), Veiled(Rgb(kBlockColours[3]))),
                  3);
    });
    EXPECT_EQ(capture.Zone(), kZoneOutside);
    EXPECT_EQ(capture.CursorId(), kCursorCapture);

    Drag(kSelection.right, kSelection.bottom, kSelection.left, kSelection.top);
    ASSERT_TRUE(WaitUntil([&] { return !capture.ButtonDown() && ToolbarShown(); }));
    EXPECT_TRUE(SelectionIs(kSelection)) << "a bottom-right to top-left drag spans the same rectangle";
    ExpectOnScreen([] {
        ScreenShot shot;
        // Inside: the screen as it was; outside: at 61 %.
        EXPECT_EQ(shot.Pixel(kSelection.left + 20, kSelection.top + 20), Rgb(kBlockColours[0]));
        EXPECT_EQ(shot.Pixel(kSelection.right - 20, kSelection.bottom - 20), Rgb(kBlockColours[3]));
        EXPECT_LE(ColourDistance(shot.Pixel(kSelection.left - 30, kSelection.top + 20),
                                 Veiled(Rgb(kBlockColours[0]))),
                  3);
        EXPECT_LE(ColourDistance(shot.Pixel(kSelection.right + 30, kSelection.bottom - 5),
                                 Veiled(Rgb(kBlockColours[3]))),
                  3);
    });
    // The toolbar under the selection, right-aligned.
    RECT bar = {};
    ::GetWindowRect(*capture.Toolbar(), &bar);
    const POINT expected = ToolbarPosition(kSelection, capture.ScreenWidth(), capture.ScreenHeight());
    EXPECT_EQ(bar.left, expected.x);
    EXPECT_EQ(bar.top, kSelection.bottom + 10);
    EXPECT_EQ(bar.right - bar.left, kToolbarWidth);
    EXPECT_EQ(capture.Zone(), kZoneInside);

    // A press hides it.
    Xdotool("mousemove " + Pt(kSelection.left + 50, kSelection.top + 40) + " mousedown 1");
    EXPECT_TRUE(WaitUntil([&] { return capture.ButtonDown() && !ToolbarShown(); }));
    Xdotool("mouseup 1");
    EXPECT_TRUE(WaitUntil([&] { return ToolbarShown(); }));
    EXPECT_TRUE(SelectionIs(kSelection)) << "a click without movement keeps the selection";
    SaveScreen(L"capture_selection.png");
}

TEST_F(CaptureTest, TheMagnifierEnlargesThreeTimesWhereTheInfoBoxRuleSays) {
    ShowMainAndBlocks();
    CCatchScreen& capture = StartCapture();
    // The red-green border is at x = kBlocksX + 240; the cursor 5 px right of it.
    const POINT press = {kBlocksX + 100, kBlocksY + 120};
    const POINT first = {kBlocksX + 200, kBlocksY + 100};
    const POINT held = {kBlocksX + kBlockW + 5, kBlocksY + 60};
    Xdotool("mousemove " + Pt(press.x, press.y) + " mousedown 1 mousemove " + Pt(first.x, first.y));
    ASSERT_TRUE(WaitUntil([&] { return capture.ButtonDown() && capture.Selection().right == first.x; }));
    Xdotool("mousemove " + Pt(held.x, held.y));
    ASSERT_TRUE(WaitUntil([&] { return capture.ButtonDown() && capture.Selection().right == held.x; }));
    // The box stands by the selection as it was before the last move.
    const RECT before = DragSelection(kZoneOutside, RECT{}, press, first).selection;
    const POINT box = GetInfoBoxPos(before, capture.ScreenWidth(), capture.ScreenHeight());
    EXPECT_EQ(capture.InfoBoxPos().x, box.x);
    EXPECT_EQ(capture.InfoBoxPos().y, box.y);
    ExpectOnScreen([&] {
        ScreenShot shot;
        // 10 red and 20 green pixels around the cursor: the border at 30 of 90.
        EXPECT_EQ(shot.Pixel(box.x + 28, box.y + 10), Rgb(kBlockColours[0]));
        EXPECT_EQ(shot.Pixel(box.x + 31, box.y + 10), Rgb(kBlockColours[1]));
        EXPECT_EQ(shot.Pixel(box.x + 80, box.y + 20), Rgb(kBlockColours[1]));
        // The black cross through the middle.
        EXPECT_EQ(shot.Pixel(box.x + 45, box.y + 10), 0u);
        EXPECT_EQ(shot.Pixel(box.x + 10, box.y + 45), 0u);
        // The grey panel beside it is neither the veiled screen nor black.
        EXPECT_GT(ColourDistance(shot.Pixel(box.x + 95, box.y + 88), Veiled(Rgb(kBlockColours[1]))), 10);
    });
    SaveScreen(L"capture_magnifier.png");
    Xdotool("mouseup 1");
}

TEST_F(CaptureTest, DraggingInsideMovesAndEdgesAndCornersResize) {
    ShowMainAndBlocks();
    StartCapture();
    Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(kSelection) && ToolbarShown(); }));

    // The pointer over a zone shows that zone's cursor, as the program's resources hold it.
    const auto shows = [](int id) {
        return ::GetCursor() == ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    };
    Xdotool("mousemove " + Pt(kSelection.right, kSelection.top));
    EXPECT_TRUE(WaitUntil([&] { return shows(kCursorSizeNesw); })) << "top-right corner";
    Xdotool("mousemove " + Pt(kSelection.left + 50, kSelection.top + 40));
    EXPECT_TRUE(WaitUntil([&] { return shows(kCursorMove); })) << "inside";
    Xdotool("mousemove " + Pt(kSelection.left + 50, kSelection.bottom));
    EXPECT_TRUE(WaitUntil([&] { return shows(kCursorSizeNs); })) << "bottom edge";

    Drag(kSelection.left + 50, kSelection.top + 40, kSelection.left + 80, kSelection.top + 60);
    RECT moved = kSelection;
    ::OffsetRect(&moved, 30, 20);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(moved) && ToolbarShown(); }));

    // The right edge, grabbed 2 px inside it.
    Drag(moved.right - 2, moved.top + 30, moved.right + 38, moved.top + 30);
    RECT wider = moved;
    wider.right += 40;
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(wider) && ToolbarShown(); }));

    // The bottom-right corner, both ways.
    Drag(wider.right, wider.bottom, wider.right - 20, wider.bottom + 30);
    RECT corner = wider;
    corner.right -= 20;
    corner.bottom += 30;
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(corner) && ToolbarShown(); }));
}

TEST_F(CaptureTest, FinishAndDoubleClickCopyTheSelectionsExactPixels) {
    ShowMainAndBlocks();
    StartCapture();
    Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(kSelection); }));
    PutTextOnClipboard();
    ClickToolbar(CElastica::kFinish);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    Picture copied = ClipboardPicture();
    EXPECT_EQ(copied.width, 100);
    EXPECT_EQ(copied.height, 80);
    EXPECT_EQ(Mismatches(copied, *m_frozen, kSelection), 0);

    // A double-click outside does nothing; inside it copies and ends.
    CCatchScreen& again = StartCapture();
    Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(kSelection) && ToolbarShown(); }));
    PutTextOnClipboard();
    Xdotool("mousemove " + Pt(kSelection.left - 60, kSelection.top - 60) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitUntil([&] { return !again.ButtonDown() && ToolbarShown(); }));
    WaitUntil([&] { return CaptureEnded(); }, 400);
    ASSERT_FALSE(CaptureEnded());
    EXPECT_TRUE(SelectionIs(kSelection));
    Xdotool("mousemove " + Pt(kSelection.left + 30, kSelection.top + 30) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_EQ(Mismatches(ClipboardPicture(), *m_frozen, kSelection), 0);
}

TEST_F(CaptureTest, SaveWritesTheFormatItsNameSaysFromTheFrozenScreen) {
    TestFolder folder(L"capture");
    SYSTEMTIME fixed = {};
    fixed.wYear = 2015, fixed.wMonth = 1, fixed.wDay = 5, fixed.wHour = 9, fixed.wMinute = 3,
    fixed.wSecond = 7;
    m_seams.capture.localTime = [fixed] { return fixed; };
    ShowMainAndBlocks();
    const struct {
        const wchar_t* name;
        CaptureFileType chosen;
        const char* magic;
        int tolerance;
    } cases[] = {
        {L"a.png", CaptureFileType::kJpeg, "\x89PNG", 0},
        {L"b.BMP", CaptureFileType::kPng, "BM", 0},
        {L"c", CaptureFileType::kJpeg, "\xFF\xD8\xFF", 40},
    };
    for (const auto& c : cases) {
        CCatchScreen& capture = StartCapture();
        Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
        ASSERT_TRUE(WaitUntil([&] { return SelectionIs(kSelection) && ToolbarShown(); }));
        m_saveChoice = CaptureSaveChoice{true, folder / c.name, c.chosen};
        ClickToolbar(CElastica::kSave);
        ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); })) << "saving " << CString(c.name).GetString();
        (void)capture;
        const CString written = ResolveCaptureTarget(folder / c.name, c.chosen).path;
        const std::string bytes = ReadFileBytes(written);
        EXPECT_EQ(bytes.compare(0, std::strlen(c.magic), c.magic), 0) << written.GetString();
        const Picture picture = FilePicture(written);
        if (c.tolerance == 0) {
            EXPECT_EQ(Mismatches(picture, *m_frozen, kSelection), 0) << written.GetString();
        } else {
            // JPEG: within the encoder's tolerance but for a few pixels by the blocks' borders.
            const int bad = Mismatches(picture, *m_frozen, kSelection, c.tolerance);
            EXPECT_GE(bad, 0) << written.GetString();
            EXPECT_LT(bad, 100 * 80 / 20) << written.GetString();
        }
    }
    ASSERT_EQ(m_proposedNames.size(), 3u);
    EXPECT_EQ(m_proposedNames[0], CString(L"201515937"));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CaptureTest, PenStrokesInsideAreInTheOutputAndTheCutStopsAtTheScreen) {
    ShowMainAndBlocks();
    CCatchScreen& capture = StartCapture();
    Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(kSelection); }));
    ClickToolbar(CElastica::kPen);
    ASSERT_TRUE(WaitUntil([&] { return capture.PenOn(); }));
    // One stroke inside along y = top + 40, one far outside.
    const int strokeY = kSelection.top + 40;
    Drag(kSelection.left + 10, strokeY, kSelection.left + 90, strokeY);
    Drag(kSelection.left - 150, strokeY + 200, kSelection.left - 50, strokeY + 200);
    ASSERT_TRUE(WaitUntil([&] { return !capture.ButtonDown() && ToolbarShown(); }));
    EXPECT_TRUE(SelectionIs(kSelection)) << "the pen does not change the selection";
    ClickToolbar(CElastica::kFinish);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    Picture copied = ClipboardPicture();
    ASSERT_EQ(copied.width, 100);
    int strokePixels = 0, otherChanges = 0;
    for (int y = 0; y < copied.height; ++y) {
        for (int x = 0; x < copied.width; ++x) {
            const bool changed = copied.At(x, y) != m_frozen->Pixel(kSelection.left + x, kSelection.top + y);
            if (std::abs(y - 40) <= 2) {
                if (ColourDistance(copied.At(x, y), 0x7A7AFF) <= 2) ++strokePixels;
            } else if (changed) {
                ++otherChanges;
            }
        }
    }
    EXPECT_GT(strokePixels, 50) << "the stroke inside is in the output";
    EXPECT_EQ(otherChanges, 0) << "nothing else (toolbar, veil, the stroke outside) is";

    // A selection moved partly off the screen's left is cut to it.
    CCatchScreen& next = StartCapture();
    Drag(20, 300, 120, 380);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(RECT{20, 300, 120, 380}) && ToolbarShown(); }));
    Drag(60, 340, 10, 340);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(RECT{-30, 300, 70, 380}) && ToolbarShown(); }));
    (void)next;
    ClickToolbar(CElastica::kFinish);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_EQ(Mismatches(ClipboardPicture(), *m_frozen, RECT{0, 300, 70, 380}), 0);
}

TEST_F(CaptureTest, WithoutASelectionFinishEmptiesTheClipboardAndSaveWritesNothing) {
    ShowMainAndBlocks();
    TestFolder folder(L"capture");
    CCatchScreen& capture = StartCapture();
    PutTextOnClipboard();
    capture.PostMessage(WM_CAPTURE_FINISH);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_EQ(::CountClipboardFormats(), 0);
    ::CloseClipboard();

    CCatchScreen& second = StartCapture();
    m_saveChoice = CaptureSaveChoice{true, folder / L"none.png", CaptureFileType::kPng};
    second.PostMessage(WM_CAPTURE_SAVE);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_EQ(::GetFileAttributesW(folder / L"none.png"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(m_proposedNames.size(), 1u);
}

TEST_F(CaptureTest, EscOnTheCaptureWindowEndsIt) {
    ShowMainAndBlocks();
    CCatchScreen& capture = StartCapture();
    const HWND window = capture;
    // Keys go to the main window's X window, and from there to this thread's focus window.
    ::SetFocus(capture);
    ASSERT_EQ(::GetFocus(), window);
    Xdotool(KeyboardToMain() + "key Escape");
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_FALSE(::IsWindow(window));
    ExpectMainUsable();
}

TEST_F(CaptureTest, EscOnTheToolbarEndsIt) {
    ShowMainAndBlocks();
    CCatchScreen& capture = StartCapture();
    Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
    ASSERT_TRUE(WaitUntil([&] { return ToolbarShown(); }));
    const HWND window = capture;
    ::SetFocus(*capture.Toolbar());
    ASSERT_EQ(::GetFocus(), capture.Toolbar()->GetSafeHwnd());
    Xdotool(KeyboardToMain() + "key Escape");
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_FALSE(::IsWindow(window));
    ExpectMainUsable();
}

TEST_F(CaptureTest, TheRightButtonEndsIt) {
    ShowMainAndBlocks();
    CCatchScreen& capture = StartCapture();
    const HWND window = capture;
    Xdotool("mousemove " + Pt(700, 500) + " click 3");
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_FALSE(::IsWindow(window));
    ExpectMainUsable();
    // And the capture button starts a new one.
    StartCapture();
}

TEST_F(CaptureTest, ASecondStartWhileOneIsOpenDoesNothing) {
    ShowMainAndBlocks();
    CCatchScreen& capture = StartCapture();
    m_main->StartScreenCapture();
    EXPECT_EQ(m_main->ScreenCapture(), &capture);
    capture.PostMessage(WM_CAPTURE_CANCEL);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
}

TEST_F(CaptureTest, AnUnwritableTargetIsReportedAndTheCaptureAndTheOldFileStay) {
    ShowMainAndBlocks();
    TestFolder folder(L"capture");
    const CString held = folder / L"held.png";
    WriteBytes(held, "old");
    CCatchScreen& capture = StartCapture();
    Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(kSelection) && ToolbarShown(); }));
    {
        // Held open without sharing: it cannot be replaced.
        UniqueHandle lock(::CreateFileW(held, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(lock.IsValid());
        m_saveChoice = CaptureSaveChoice{true, held, CaptureFileType::kPng};
        capture.PostMessage(WM_CAPTURE_SAVE);
        ASSERT_TRUE(WaitUntil([&] { return m_messages.size() == 1; }));
    }
    EXPECT_EQ(ReadFileBytes(held), "old");
    // A folder that does not exist.
    m_saveChoice = CaptureSaveChoice{true, folder / L"missing\\x.bmp", CaptureFileType::kBmp};
    capture.PostMessage(WM_CAPTURE_SAVE);
    ASSERT_TRUE(WaitUntil([&] { return m_messages.size() == 2; }));
    WaitUntil([&] { return CaptureEnded(); }, 300);
    ASSERT_FALSE(CaptureEnded());
    EXPECT_TRUE(SelectionIs(kSelection));
    // Nothing was left beside the target.
    int files = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW(folder / L"*", &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    EXPECT_EQ(files, 1);
    // Then a good name saves.
    m_saveChoice = CaptureSaveChoice{true, folder / L"good.png", CaptureFileType::kPng};
    capture.PostMessage(WM_CAPTURE_SAVE);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_EQ(Mismatches(FilePicture(folder / L"good.png"), *m_frozen, kSelection), 0);
}

TEST_F(CaptureTest, TheRealSaveDialogProposesTheNameAndCancelKeepsThePicture) {
    MainWndSeams real = RecordingSeams();
    real.capture.savePrompt = &ShowCaptureSaveDialog;
    ShowMainAndBlocks(&real);
    CCatchScreen& capture = StartCapture();
    Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(kSelection) && ToolbarShown(); }));
    Xdotool("mousemove " + Pt(5, 790));
    // The screen as the selection shows it: clear inside, the toolbar drawn.
    RECT bar = {};
    ::GetWindowRect(*capture.Toolbar(), &bar);
    const RECT screen = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    const ScreenShot before = WaitForScreen(screen, [&](const ScreenShot& shot) {
        return shot.Pixel(kSelection.left + 20, kSelection.top + 20) == Rgb(kBlockColours[0]) &&
               ShowsToolbar(shot, POINT{0, 0}, bar);
    });

    // The dialog runs its own loop on this thread: the script's steps read it and cancel it.
    CString fileName, firstFilter;
    int filterCount = -1;
    RECT dialogRect = {};
    HWND dialog = nullptr;
    ModalScript script;
    script
        .Until(
            [&] {
                for (HWND hwnd : TopLevelWindows(::GetCurrentProcessId())) {
                    wchar_t cls[16] = {};
                    ::GetClassNameW(hwnd, cls, 16);
                    if (wcscmp(cls, L"#32770") == 0 && ::IsWindowVisible(hwnd) &&
                        hwnd != capture.GetSafeHwnd() && ::GetDlgItem(hwnd, 0x470)) {
                        dialog = hwnd;
                    }
                }
                return dialog != nullptr;
            },
            "the save dialog")
        .Do([&] {
            wchar_t text[MAX_PATH] = {};
            if (!::GetDlgItemTextW(dialog, 0x47C, text, MAX_PATH))
                ::GetDlgItemTextW(dialog, 0x480, text, MAX_PATH);
            fileName = text;
            HWND filter = ::GetDlgItem(dialog, 0x470);
            filterCount = static_cast<int>(::SendMessageW(filter, CB_GETCOUNT, 0, 0));
            wchar_t item[64] = {};
            ::SendMessageW(filter, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
            firstFilter = item;
            ::GetWindowRect(dialog, &dialogRect);
            ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    const CString proposedBefore = DefaultCaptureFileName(now);
    script.Start();
    capture.PostMessage(WM_CAPTURE_SAVE);
    ASSERT_TRUE(WaitUntil([&] { return script.Finished() && !::IsWindow(dialog); }, 30000))
        << script.StoppedAt();
    ::GetLocalTime(&now);
    const CString proposedAfter = DefaultCaptureFileName(now);
    EXPECT_FALSE(script.Forced());
    EXPECT_TRUE(fileName == proposedBefore || fileName == proposedAfter) << fileName.GetString();
    EXPECT_EQ(filterCount, 3);
    EXPECT_EQ(firstFilter, CString(L"JPG(*.JPG)"));
    ASSERT_GT(dialogRect.right, dialogRect.left);

    // Cancelled: still open, and where the dialog stood the picture is back.
    ASSERT_FALSE(CaptureEnded());
    RECT area = {};
    ::IntersectRect(&area, &dialogRect, &screen);
    const auto changedWhereTheDialogStood = [&] {
        const ScreenShot now(area);
        int changed = 0;
        for (int y = 0; y < now.Height(); ++y) {
            for (int x = 0; x < now.Width(); ++x)
                changed += now.Pixel(x, y) != before.Pixel(area.left + x, area.top + y);
        }
        return changed;
    };
    EXPECT_TRUE(WaitUntil([&] { return changedWhereTheDialogStood() == 0; }))
        << "the picture did not come back where the dialog stood";
    SaveScreen(L"capture_after_dialog.png");
    ClickToolbar(CElastica::kFinish);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_EQ(Mismatches(ClipboardPicture(), *m_frozen, kSelection), 0);
}

// A folder nothing can be written into, whoever asks (a read-only file
// system; the tests run as the superuser, for whom a folder's read-only
// attribute stops nothing): the message, the capture still open, nothing
// written.
TEST_F(CaptureTest, AReadOnlyFolderIsReportedAndTheCaptureStays) {
    const CString readOnly = L"Z:\\proc";
    ASSERT_NE(::GetFileAttributesW(readOnly), INVALID_FILE_ATTRIBUTES);
    {
        // The folder really refuses a new file.
        UniqueHandle probe(
            ::CreateFileW(readOnly + L"\\probe.png", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_FALSE(probe.IsValid());
    }
    ShowMainAndBlocks();
    CCatchScreen& capture = StartCapture();
    Drag(kSelection.left, kSelection.top, kSelection.right, kSelection.bottom);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(kSelection) && ToolbarShown(); }));
    for (const wchar_t* name : {L"\\shot.png", L"\\shot.bmp", L"\\shot"}) {
        const size_t before = m_messages.size();
        m_saveChoice = CaptureSaveChoice{true, readOnly + name, CaptureFileType::kJpeg};
        capture.PostMessage(WM_CAPTURE_SAVE);
        ASSERT_TRUE(WaitUntil([&] { return m_messages.size() == before + 1; }))
            << "no message for " << Narrow(name);
    }
    WaitUntil([&] { return CaptureEnded(); }, 300);
    ASSERT_FALSE(CaptureEnded());
    EXPECT_TRUE(SelectionIs(kSelection));
    EXPECT_TRUE(ToolbarShown());
    for (const wchar_t* name : {L"\\shot.png", L"\\shot.bmp", L"\\shot.jpg"}) {
        EXPECT_EQ(::GetFileAttributesW(readOnly + name), INVALID_FILE_ATTRIBUTES);
    }
    capture.PostMessage(WM_CAPTURE_CANCEL);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
}

// Each toolbar button shows its hover face while the mouse is over it and
// loses it when the mouse moves on: the repaint reaches the screen both ways,
// the finish button's wider hover piece included, and nothing else changes.
TEST_F(CaptureTest, ToolbarButtonsRepaintTheirHoverFaceOnAndOff) {
    CCatchScreen& capture = StartWithSelection();
    CElastica& toolbar = *capture.Toolbar();
    RECT bar = {};
    const ScreenShot plain = PlainToolbar(toolbar, bar);
    const auto changes = [&](const RECT& area, int& inside, int& outside) {
        ToolbarChanges(bar, plain, area, inside, outside);
    };
    for (int id : {CElastica::kPen, CElastica::kSave, CElastica::kCancel, CElastica::kFinish}) {
        SCOPED_TRACE(id);
        const RECT face = HoverFace(toolbar, id);
        Xdotool("mousemove " + ToolbarButton(id));
        ASSERT_TRUE(WaitUntil([&] { return toolbar.Buttons().Row(id) == kRowHover; }));
        int inside = 0, outside = 0;
        EXPECT_TRUE(WaitUntil([&] {
            changes(face, inside, outside);
            return inside > 20;
        })) << "the hover face was not painted";
        EXPECT_EQ(outside, 0) << "more than the button changed";
        if (id == CElastica::kFinish) {
            // Past the button's own rectangle too.
            const RECT past = {toolbar.Buttons().Rect(id).right, face.top, face.right, face.bottom};
            int pastInside = 0, pastOutside = 0;
            changes(past, pastInside, pastOutside);
            EXPECT_GT(pastInside, 0) << "the hover piece stops at the button's rectangle";
        }
        PointerInSelection();
        ASSERT_TRUE(WaitUntil([&] { return toolbar.Buttons().Row(id) == kRowNormal; }));
        EXPECT_TRUE(WaitUntil([&] {
            changes(face, inside, outside);
            return inside == 0 && outside == 0;
        })) << "the hover face stayed";
    }
    capture.PostMessage(WM_CAPTURE_CANCEL);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
}

// The pointer jumping from one toolbar button straight onto the next (no
// move lands in the gap between them) leaves only the second lit, on screen.
TEST_F(CaptureTest, ToolbarLightsOnlyTheButtonUnderThePointerAfterAJump) {
    CCatchScreen& capture = StartWithSelection();
    CElastica& toolbar = *capture.Toolbar();
    RECT bar = {};
    const ScreenShot plain = PlainToolbar(toolbar, bar);
    const int order[] = {CElastica::kPen, CElastica::kSave, CElastica::kCancel, CElastica::kFinish,
                         CElastica::kPen};
    Xdotool("mousemove " + ToolbarButton(order[0]));
    ASSERT_TRUE(WaitUntil([&] { return toolbar.Buttons().Row(order[0]) == kRowHover; }));
    for (size_t i = 1; i < std::size(order); ++i) {
        const int from = order[i - 1], to = order[i];
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        Xdotool("mousemove " + ToolbarButton(to));
        ASSERT_TRUE(WaitUntil([&] { return toolbar.Buttons().Row(to) == kRowHover; }));
        EXPECT_EQ(toolbar.Buttons().Row(from), kRowNormal);
        const RECT face = HoverFace(toolbar, to);
        int inside = 0, outside = 0;
        EXPECT_TRUE(WaitUntil([&] {
            ToolbarChanges(bar, plain, face, inside, outside);
            return inside > 20 && outside == 0;
        })) << "lit beside the button under the pointer: "
            << outside << " pixels";
    }
    capture.PostMessage(WM_CAPTURE_CANCEL);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
}

// A release over a toolbar button that the pointer never moved onto posts
// nothing to the capture window; the same release after a hover posts the
// button's message. The toolbar posts on this thread, so the capture
// window's queue tells at once.
TEST_F(CaptureTest, AToolbarReleaseWithoutHoverDoesNothing) {
    CCatchScreen& capture = StartWithSelection();
    CElastica& toolbar = *capture.Toolbar();
    const auto release = [&](int id) {
        const RECT& r = toolbar.Buttons().Rect(id);
        toolbar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    };
    const auto posted = [&] {
        MSG msg;
        return ::PeekMessageW(&msg, capture, WM_CAPTURE_PEN, WM_CAPTURE_FINISH, PM_NOREMOVE) != FALSE;
    };
    PointerInSelection();
    for (int id : {CElastica::kPen, CElastica::kSave, CElastica::kCancel, CElastica::kFinish}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(toolbar.Buttons().Row(id), kRowNormal);
        release(id);
        EXPECT_FALSE(posted()) << "a release without hover acted";
    }
    EXPECT_FALSE(capture.PenOn());

    Xdotool("mousemove " + ToolbarButton(CElastica::kPen));
    ASSERT_TRUE(WaitUntil([&] { return toolbar.Buttons().Row(CElastica::kPen) == kRowHover; }));
    release(CElastica::kPen);
    EXPECT_TRUE(posted()) << "the release after a hover did not act";
    EXPECT_TRUE(WaitUntil([&] { return capture.PenOn(); }));
    EXPECT_FALSE(CaptureEnded());
    capture.PostMessage(WM_CAPTURE_CANCEL);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
}

// Strokes drawn with the pen are gone, from the screen and from the output,
// once the pen is off and a selection is dragged again.
TEST_F(CaptureTest, ANewSelectionDragWipesThePenStrokes) {
    CCatchScreen& capture = StartWithSelection();
    ClickToolbar(CElastica::kPen);
    ASSERT_TRUE(WaitUntil([&] { return capture.PenOn(); }));
    const int strokeY = kSelection.top + 40;
    const RECT strokeRow = {kSelection.left + 20, strokeY - 2, kSelection.left + 80, strokeY + 3};
    const auto strokePixelsOnScreen = [&] { return CountPixelsNear(ScreenShot(strokeRow), 0x7A7AFF, 2); };
    Drag(kSelection.left + 10, strokeY, kSelection.left + 90, strokeY);
    ASSERT_TRUE(WaitUntil([&] { return !capture.ButtonDown() && ToolbarShown(); }));
    ASSERT_TRUE(WaitUntil([&] { return strokePixelsOnScreen() > 20; })) << "the stroke was not drawn";

    ClickToolbar(CElastica::kPen);
    ASSERT_TRUE(WaitUntil([&] { return !capture.PenOn(); }));
    // The right edge (grabbed 2 px inside it) dragged 20 pixels further: a new selection over the stroke.
    const RECT wider = {kSelection.left, kSelection.top, kSelection.right + 20, kSelection.bottom};
    Drag(kSelection.right - 2, kSelection.top + 20, wider.right - 2, kSelection.top + 20);
    ASSERT_TRUE(WaitUntil([&] { return SelectionIs(wider) && ToolbarShown(); }));
    EXPECT_TRUE(WaitUntil([&] { return strokePixelsOnScreen() == 0; })) << "the stroke stayed on screen";
    ClickToolbar(CElastica::kFinish);
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnded(); }));
    EXPECT_EQ(Mismatches(ClipboardPicture(), *m_frozen, wider), 0) << "the stroke stayed in the output";
}

// The cursors as the program's resources load under Wine: their size, hot
// spots, and the shape that gives each its role, told by where its dark
// pixels lie when drawn on white.
TEST(CaptureCursors, LoadWithTheirHotSpotsAndShapes) {
    struct Darkness {
        int rising = 0, falling = 0, row = 0,
            column = 0;  // along the diagonals, the middle row, the middle column
    };
    const auto darkness = [](HCURSOR cursor) {
        Darkness d;
        HDC screen = ::GetDC(nullptr);
        MemoryDC dc(screen, 32, 32);
        ::ReleaseDC(nullptr, screen);
        RECT all = {0, 0, 32, 32};
        ::FillRect(dc.Get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::DrawIconEx(dc.Get(), 0, 0, cursor, 32, 32, 0, nullptr, DI_NORMAL);
        for (int y = 2; y < 30; ++y) {
            for (int x = 2; x < 30; ++x) {
                // Away from the middle, where every arrow meets.
                if (std::abs(x - 16) < 5 && std::abs(y - 16) < 5) continue;
                const COLORREF c = ::GetPixel(dc.Get(), x, y);
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) > 3 * 96) continue;
                d.rising += std::abs((x - 16) + (y - 16)) <= 2;   // top-right to bottom-left
                d.falling += std::abs((x - 16) - (y - 16)) <= 2;  // top-left to bottom-right
                d.row += std::abs(y - 16) <= 1;
                d.column += std::abs(x - 15) <= 1;
            }
        }
        return d;
    };
    const struct {
        int id;
        POINT hotSpot;
        bool colour;
    } cursors[] = {
        {kCursorCapture, {2, 4}, true},     {kCursorMove, {15, 16}, false},
        {kCursorSizeNesw, {16, 16}, false}, {kCursorSizeNwse, {16, 16}, false},
        {kCursorSizeWe, {16, 16}, false},   {kCursorSizeNs, {15, 16}, false},
    };
    for (const auto& c : cursors) {
        SCOPED_TRACE(c.id);
        HCURSOR cursor = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.id));
        ASSERT_NE(cursor, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(::GetIconInfo(cursor, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, static_cast<DWORD>(c.hotSpot.x));
        EXPECT_EQ(info.yHotspot, static_cast<DWORD>(c.hotSpot.y));
        BITMAP mask = {};
        ::GetObjectW(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, 32);
        // A monochrome cursor keeps its picture below its mask.
        EXPECT_EQ(mask.bmHeight, c.colour ? 32 : 64);
        EXPECT_EQ(info.hbmColor != nullptr, c.colour);
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);

        const Darkness d = darkness(cursor);
        switch (c.id) {
            case kCursorSizeNesw:
                EXPECT_GE(d.rising, 5);
                EXPECT_EQ(d.falling, 0);
                break;
            case kCursorSizeNwse:
                EXPECT_GE(d.falling, 5);
                EXPECT_EQ(d.rising, 0);
                break;
            case kCursorSizeWe:
                EXPECT_GE(d.row, 5);
                EXPECT_EQ(d.column, 0);
                break;
            case kCursorSizeNs:
                EXPECT_GE(d.column, 5);
                EXPECT_EQ(d.row, 0);
                break;
            case kCursorMove:
                EXPECT_GE(d.row, 5);
                EXPECT_GE(d.column, 5);
                break;
            default:
                EXPECT_GT(d.rising + d.falling + d.row + d.column, 0) << "the capture cursor draws nothing";
                break;
        }
    }
}
