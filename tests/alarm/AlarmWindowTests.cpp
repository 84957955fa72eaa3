// The main dialog and its reminder list as windows on the tests' display:
// the list's own bar, hover and icons with the real mouse, and edits and
// deletions that a due check interleaves from inside their dialogs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alarm/AlarmSeams.h"
#include "alarm/ClockSound.h"
#include "alarm/ClockStore.h"
#include "alarm/TipMsg.h"
#include "alarm/TipPlacement.h"
#include "alarm/VelalarmDlg.h"
#include "alarm/resource.h"
#include "tests/alarm/HeldFile.h"
#include "tests/alarm/Reminders.h"
#include "tests/alarm/WineTray.h"
#include "tests/support/FreedMemoryPoison.h"
#include "tests/support/Harness.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WindowTestEnvironment.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

stTimeItem Reminder(const wchar_t* task, const wchar_t* hour, const wchar_t* minute,
                    const wchar_t* repeat = kRepeatOnce) {
    return MakeReminder(repeat, hour, minute, task);
}

SYSTEMTIME At(int hour, int minute) {
    SYSTEMTIME time = {2024, 5, 3, 15, static_cast<WORD>(hour), static_cast<WORD>(minute), 10, 0};
    return time;
}

class AlarmWindow : public ::testing::Test {
protected:
    TestFolder folder{L"alarmwnd"};
    SYSTEMTIME now = At(7, 0);
    std::vector<ClockDialogKind> dialogs;
    std::function<INT_PTR(ClockDialogKind)> answer = [](ClockDialogKind) -> INT_PTR { return IDCANCEL; };
    std::vector<CString> mci;
    // A pop-up's button starts no program from a window test.
    ShellOpenFn shellOpen = [](const CString&, const CString&, const CString&, int) { return false; };
    std::unique_ptr<CVelalarmDlg> dialog;

    AlarmSeams Seams() {
        AlarmSeams seams;
        seams.clock = [this] { return now; };
        seams.runClockDialog = [this](ClockDialogKind kind, HWND, const RECT&) {
            dialogs.push_back(kind);
            return answer(kind);
        };
        seams.sendMci = [this](const CString& command) { mci.push_back(command); };
        seams.tempFolder = [this] { return folder.Dir(); };
        seams.shellOpen = [this](const CString& file, const CString& parameters, const CString& directory,
                                 int show) { return shellOpen(file, parameters, directory, show); };
        return seams;
    }

    void Start(const std::vector<stTimeItem>& items) {
        ::CreateDirectoryW(folder / L"bin", nullptr);
        if (!items.empty()) {
            ASSERT_TRUE(WriteBytes(folder / L"bin\\clock.ini", WriteClockBytes(items)));
        }
        dialog = std::make_unique<CVelalarmDlg>(Seams(), folder.Dir());
        ASSERT_TRUE(dialog->Create(IDD_VELALARM_DIALOG));
        ASSERT_TRUE(WaitUntil([&] { return dialog->IsWindowVisible() != FALSE; }));
        dialog->UpdateWindow();
        if (List().IsWindow()) List().UpdateWindow();
    }

    void TearDown() override {
        if (dialog && dialog->IsWindow()) dialog->OnTrayExit();
        dialog.reset();
    }

    CClockList& List() { return dialog->List(); }

    std::vector<stTimeItem> FileItems() {
        return ReadClockBytes(ReadBytes(folder / L"bin\\clock.ini"), 1252).items;
    }

    std::vector<CString> RowTasks() {
        std::vector<CString> tasks;
        for (int row = 0; row < List().GetRowCount(); ++row) {
            const stTimeItem* item = List().RowItem(row);
            tasks.push_back(item ? item->strContent : CString(L"<none>"));
        }
        return tasks;
    }

    // The colour at a point of the list's window, read from the screen.
    COLORREF ListPixel(int x, int y) {
        POINT point = {x, y};
        ::ClientToScreen(List(), &point);
        ScreenShot shot(RECT{point.x, point.y, point.x + 1, point.y + 1});
        return shot.Pixel(0, 0);
    }

    bool Click(int x, int y) { return Xdotool("mousemove " + ScreenPointText(List(), x, y) + " click 1"); }
};

std::vector<stTimeItem> Numbered(int count) {
    std::vector<stTimeItem> items;
    for (int i = 0; i < count; ++i) {
        CString task;
        task.Format(L"task %d", i + 1);
        items.push_back(Reminder(task, L"09", L"00"));
    }
    return items;
}

// The skin bitmap's colour at (x, y), as 0xRRGGBB like the screen shots.
COLORREF SkinPixel(int x, int y) {
    HBITMAP skin = static_cast<HBITMAP>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SCROLLBAR_SKIN), IMAGE_BITMAP, 0, 0, 0));
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, skin);
    COLORREF colour = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(skin);
    return RGB(GetBValue(colour), GetGValue(colour), GetRValue(colour));
}

COLORREF Swap(COLORREF colour) {
    return RGB(GetBValue(colour), GetGValue(colour), GetRValue(colour));
}

TEST_F(AlarmWindow, FiveRowsFitWithoutTheBar) {
    Start(Numbered(5));
    ASSERT_TRUE(List().IsWindowVisible());
    EXPECT_EQ(List().GetRowCount(), 5);
    EXPECT_FALSE(List().IsBarShown());
    RECT client, window;
    List().GetClientRect(&client);
    List().GetWindowRect(&window);
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(client.bottom, 288);
}

TEST_F(AlarmWindow, SixRowsShowTheBarFromTheSkinAndNarrowTheClient) {
    Start(Numbered(6));
    ASSERT_TRUE(WaitUntil([&] { return List().IsBarShown(); }));
    RECT client, window;
    List().GetClientRect(&client);
    List().GetWindowRect(&window);
    int width = window.right - window.left;
    EXPECT_EQ(client.right, width - 13);
    ClockBarThumb thumb = List().Thumb();
    ASSERT_TRUE(thumb.usable);
    EXPECT_EQ(thumb.top, 1);
    List().DrawScrollBar();
    COLORREF thumbColour = SkinPixel(30, 5);
    COLORREF trackColour = SkinPixel(45, 6);
    ASSERT_NE(thumbColour, trackColour);
    ExpectOnScreen([&] {
        EXPECT_LE(ColourDistance(ListPixel(width - 7, thumb.top + thumb.length / 2), thumbColour), 8);
        EXPECT_LE(ColourDistance(ListPixel(width - 7, thumb.Bottom() + 20), trackColour), 8);
    });
}

TEST_F(AlarmWindow, RowsNewestFirstAndTheEmptyStateHasNoList) {
    Start({Reminder(L"A", L"09", L"00"), Reminder(L"B", L"09", L"01"), Reminder(L"C", L"09", L"02"),
           Reminder(L"D", L"09", L"03"), Reminder(L"E", L"09", L"04")});
    EXPECT_EQ(RowTasks(), (std::vector<CString>{L"E", L"D", L"C", L"B", L"A"}));
    dialog->OnTrayExit();
    dialog.reset();

    ::DeleteFileW(folder / L"bin\\clock.ini");
    Start({});
    EXPECT_FALSE(List().IsWindowVisible());
}

TEST_F(AlarmWindow, HoverFollowsThePointerAndASelectedRowKeepsItsColour) {
    Start(Numbered(3));
    const int x = 84;  // in the second column, left of the texts
    RECT row1 = List().RowRect(1), row2 = List().RowRect(2);
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(List(), x, row1.top + 5)));
    EXPECT_TRUE(WaitUntil([&] { return ListPixel(x, row1.top + 5) == Swap(kClockHoverColour); }));
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(List(), x, row2.top + 5)));
    EXPECT_TRUE(WaitUntil([&] {
        return ListPixel(x, row2.top + 5) == Swap(kClockHoverColour) &&
               ListPixel(x, row1.top + 5) == Swap(kClockRowColour);
    }));
    ASSERT_TRUE(Click(x, row2.top + 8));
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(List(), x + 6, row2.top + 5)));
    EXPECT_TRUE(WaitUntil([&] { return ListPixel(x, row2.top + 5) == Swap(kClockSelectedColour); }));
}

TEST_F(AlarmWindow, IconsActOnlyInsideTheirSquares) {
    Start(Numbered(2));
    ClockRowIcons icons = List().RowIcons(0);
    struct {
        int x, y;
        std::vector<ClockDialogKind> expected;
    } cases[] = {
        {icons.edit.left + 8, icons.edit.top + 8, {ClockDialogKind::kEdit}},
        {icons.edit.left - 1, icons.edit.top + 8, {}},
        {icons.remove.left + 8, icons.remove.top + 8, {ClockDialogKind::kDelete}},
        {icons.remove.right, icons.remove.top + 8, {}},
        {icons.edit.left + 8, icons.edit.top - 1, {}},
        {icons.remove.left + 8, icons.remove.bottom, {}},
        {120, icons.edit.top + 8, {}},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        ASSERT_TRUE(Click(c.x, c.y));
        // A click is handled before the list answers the next message.
        List().SendMessage(WM_NULL);
        EXPECT_EQ(dialogs, c.expected) << c.x << "," << c.y;
        // Far away, so the next click is no double-click.
        ASSERT_TRUE(Xdotool("mousemove 5 5"));
    }
    EXPECT_EQ(List().GetRowCount(), 2) << "cancelled dialogs change nothing";
}

TEST_F(AlarmWindow, TrackBelowTheThumbScrollsOneRow) {
    Start(Numbered(10));
    ASSERT_TRUE(WaitUntil([&] { return List().IsBarShown(); }));
    ClockBarThumb thumb = List().Thumb();
    EXPECT_EQ(thumb.length, 127);
    RECT bar = List().BarRect();
    ASSERT_TRUE(Click(bar.left + 6, thumb.Bottom() + 30));
    EXPECT_TRUE(WaitUntil([&] { return List().SendMessage(LVM_GETTOPINDEX) == 1; }));
    List().SendMessage(WM_NULL);
    EXPECT_EQ(List().SendMessage(LVM_GETTOPINDEX), 1) << "one row, not a page";
}

// The add/edit dialog and the delete box run modal loops; a stand-in runs
// one too, and a due check comes in while it is open.
class NestedDialogStandIn : public CDialog {
public:
    NestedDialogStandIn(HWND mainDialog, INT_PTR answer)
        : CDialog(IDD_TIP_MSG), m_main(mainDialog), m_answer(answer) {}

protected:
    BOOL OnInitDialog() override {
        // Posted in this order: the due check runs inside the loop first.
        ::PostMessageW(m_main, WM_TIMER, IDT_DUE_CHECK, 0);
        PostMessage(WM_APP);
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_APP) {
            g_curClockItem.strContent = L"edited";
            EndDialog(m_answer);
            return 0;
        }
        return CDialog::WindowProc(msg, wParam, lParam);
    }

private:
    HWND m_main;
    INT_PTR m_answer;
};

class AlarmInterleaving : public AlarmWindow {
protected:
    void SetUp() override {
        // The first reminder falls due while the third's dialog is open.
        answer = [this](ClockDialogKind) -> INT_PTR {
            now = At(8, 30);
            NestedDialogStandIn standIn(*dialog, IDOK);
            return standIn.DoModal();
        };
        Start({Reminder(L"first", L"08", L"30"), Reminder(L"second", L"10", L"00"),
               Reminder(L"third", L"11", L"00")});
        ASSERT_EQ(RowTasks(), (std::vector<CString>{L"third", L"second", L"first"}));
    }
};

TEST_F(AlarmInterleaving, EditChangesTheFormerThirdAndRowsAndFileAgree) {
    ClockRowIcons icons = List().RowIcons(0);
    ASSERT_TRUE(Click(icons.edit.left + 8, icons.edit.top + 8));
    ASSERT_TRUE(WaitUntil([&] { return dialogs.size() == 1 && dialog->Clocks().Count() == 2; }));
    List().SendMessage(WM_NULL);
    EXPECT_EQ(dialog->Tips().size(), 1u) << "the first fired";
    const std::vector<stTimeItem>& items = dialog->Clocks().Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].strContent, L"second");
    EXPECT_EQ(items[1].strContent, L"edited");
    EXPECT_EQ(items[1].strId, L"2");
    EXPECT_EQ(RowTasks(), (std::vector<CString>{L"edited", L"second"}));
    std::vector<stTimeItem> file = FileItems();
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].strContent, L"second");
    EXPECT_EQ(file[1].strContent, L"edited");
    EXPECT_EQ(file[1].strHour, L"11");
}

TEST_F(AlarmInterleaving, DeleteRemovesTheFormerThirdOnly) {
    ClockRowIcons icons = List().RowIcons(0);
    ASSERT_TRUE(Click(icons.remove.left + 8, icons.remove.top + 8));
    ASSERT_TRUE(WaitUntil([&] { return dialogs.size() == 1 && dialog->Clocks().Count() == 1; }));
    List().SendMessage(WM_NULL);
    const std::vector<stTimeItem>& items = dialog->Clocks().Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].strContent, L"second");
    EXPECT_EQ(items[0].strId, L"1");
    EXPECT_EQ(RowTasks(), (std::vector<CString>{L"second"}));
    std::vector<stTimeItem> file = FileItems();
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].strContent, L"second");
}

TEST_F(AlarmWindow, TwoPopUpsRestStackedEachWithItsOwnSound) {
    Start({Reminder(L"one", L"08", L"30"), Reminder(L"two", L"08", L"30")});
    now = At(8, 30);
    dialog->CheckDue();
    ASSERT_EQ(dialog->Tips().size(), 2u);
    int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    std::vector<HWND> tips;
    for (CTipMsg* tip : dialog->Tips()) tips.push_back(*tip);
    const int restTops[] = {screenHeight - 200, screenHeight - 370};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(WaitUntil([&] {
            RECT rect;
            ::GetWindowRect(tips[i], &rect);
            return rect.top == restTops[i] && rect.left == screenWidth - 303;
        })) << "pop-up "
            << i;
        ::UpdateWindow(tips[i]);
        // The body of each, on screen where it was computed to rest.
        ExpectOnScreen([&] {
            ScreenShot shot(
                RECT{screenWidth - 303 + 150, restTops[i] + 120, screenWidth - 303 + 151, restTops[i] + 121});
            EXPECT_EQ(shot.Pixel(0, 0), 0xFAFAFAu) << "pop-up " << i;
        });
    }

    CString path = folder.Dir() + L"playmp3_clock.mp3";
    std::vector<CString> expected = {L"open \"" + path + L"\"  alias velalarm_1", L"play velalarm_1",
                                     L"open \"" + path + L"\"  alias velalarm_2", L"play velalarm_2"};
    EXPECT_EQ(mci, expected);
    ::SendMessageW(tips[0], WM_CLOSE, 0, 0);
    ASSERT_EQ(mci.size(), 5u);
    EXPECT_EQ(mci[4], L"close velalarm_1") << "closing one stops only its own sound";
    EXPECT_EQ(dialog->Tips().size(), 1u);
    dialog->OnTrayExit();
    ASSERT_EQ(mci.size(), 6u);
    EXPECT_EQ(mci[5], L"close velalarm_2") << "the exit closes the other once";
}

RECT WindowRect(HWND window) {
    RECT rect;
    ::GetWindowRect(window, &rect);
    return rect;
}

TEST_F(AlarmWindow, PressedButtonsReleasedElsewhereDoNothing) {
    Start({});
    const int add[] = {150, 355}, close[] = {284, 18}, elsewhere[] = {150, 100};
    for (const int* button : {add, close}) {
        ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(*dialog, button[0], button[1]) + " mousedown 1"));
        ASSERT_TRUE(
            Xdotool("mousemove " + ScreenPointText(*dialog, elsewhere[0], elsewhere[1]) + " mouseup 1"));
        dialog->SendMessage(WM_NULL);
        EXPECT_TRUE(dialog->IsWindowVisible()) << button[0];
        EXPECT_TRUE(dialogs.empty()) << button[0];
        ASSERT_TRUE(Xdotool("mousemove 5 5"));
    }
    // A proper click on the add button opens the add dialog.
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(*dialog, add[0], add[1]) + " click 1"));
    EXPECT_TRUE(WaitUntil([&] { return dialogs.size() == 1; }));
}

TEST_F(AlarmWindow, DragsByTheTitleStrip) {
    Start({});
    RECT before = WindowRect(*dialog);
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(*dialog, 150, 15) +
                        " mousedown 1 mousemove_relative 20 15 mousemove_relative 20 15 mouseup 1"));
    EXPECT_TRUE(WaitUntil([&] { return WindowRect(*dialog).left == before.left + 40; }));
    EXPECT_EQ(WindowRect(*dialog).top, before.top + 30);
}

TEST_F(AlarmWindow, CloseHidesAndATrayDoubleClickShowsItInPlace) {
    Start({});
    // Moved first, so that "in place" is not the centre it starts at.
    dialog->SetWindowPos(nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT before = WindowRect(*dialog);
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(*dialog, 284, 18) + " click 1"));
    ASSERT_TRUE(WaitUntil([&] { return !dialog->IsWindowVisible(); }));
    std::string icon = alarm_test::TrayIconPoint();
    ASSERT_FALSE(icon.empty()) << "the tray icon stays";
    ASSERT_TRUE(Xdotool("mousemove " + icon + " click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(WaitUntil([&] { return dialog->IsWindowVisible() != FALSE; }));
    RECT after = WindowRect(*dialog);
    EXPECT_TRUE(::EqualRect(&before, &after));
}

// Our icon is in the tray when the shell accepts a change to it.
bool AlarmTrayIconExists(HWND owner) {
    NOTIFYICONDATAW probe = {};
    probe.cbSize = sizeof probe;
    probe.hWnd = owner;
    probe.uID = IDI_VELALARM;
    probe.uFlags = NIF_TIP;
    lstrcpynW(probe.szTip, L"Velalarm", ARRAYSIZE(probe.szTip));
    return ::Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

// The visible pop-ups: top-level windows the main dialog owns.
std::vector<HWND> OpenPopUps(HWND mainDialog) {
    std::vector<HWND> tips;
    for (HWND window : TopLevelWindows(::GetCurrentProcessId())) {
        if (::GetWindow(window, GW_OWNER) == mainDialog && ::IsWindowVisible(window)) tips.push_back(window);
    }
    return tips;
}

HWND FindWindowOfProperty() {
    for (HWND window : TopLevelWindows(::GetCurrentProcessId())) {
        if (::GetPropW(window, L"Velalarm")) return window;
    }
    return nullptr;
}

TEST_F(AlarmWindow, ExitThroughTheRealTrayMenuRemovesTheIconClosesEachPopUpOnceAndEnds) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    ASSERT_TRUE(WriteBytes(folder / L"bin\\clock.ini", WriteClockBytes({Reminder(L"one", L"08", L"30"),
                                                                        Reminder(L"two", L"08", L"30")})));
    now = At(8, 30);
    // Whether our icon was still in the tray as each pop-up closed. Wine
    // drops the icons of a destroyed window by itself, so only a look while
    // the dialog still lives shows that the exit path removed it.
    std::vector<bool> iconAtClose;
    AlarmSeams seams = Seams();
    seams.sendMci = [&](const CString& command) {
        mci.push_back(command);
        if (command.Find(L"close ") == 0) iconAtClose.push_back(AlarmTrayIconExists(*dialog));
    };
    dialog = std::make_unique<CVelalarmDlg>(seams, folder.Dir());

    // The user's part of the exit, as steps of the modal script while the
    // test's thread runs the dialog's modal loop as the program does: two
    // reminders fall due, then "退出" is chosen in the tray icon's menu with
    // the mouse. The tray's notification reaches the dialog inside this
    // loop, and the menu runs its own loop inside that: the last steps run
    // in the menu's loop, which takes the click itself.
    HWND mainDialog = nullptr, menu = nullptr;
    std::vector<HWND> tips;
    bool iconBeforeExit = false;
    std::string icon;
    ModalScript user;
    user.Until([&] { return (mainDialog = FindWindowOfProperty()) != nullptr; }, "the main dialog")
        .Do([&] { ::PostMessageW(mainDialog, WM_TIMER, IDT_DUE_CHECK, 0); })
        .Until([&] { return OpenPopUps(mainDialog).size() == 2; }, "two pop-ups")
        .Do([&] {
            tips = OpenPopUps(mainDialog);
            iconBeforeExit = AlarmTrayIconExists(mainDialog);
            icon = alarm_test::TrayIconPoint();
        })
        .Until([&] { return !icon.empty(); }, "the tray icon")
        .Do([&] { XdotoolIntoModalLoop("mousemove " + icon + " click 3"); })
        .Until(
            [&] { return (menu = FindVisibleWindowOfClass(L"#32768", ::GetCurrentProcessId())) != nullptr; },
            "the tray menu after a right-click on the icon")
        // "退出" is the menu's only item.
        .Do([&] { XdotoolIntoModalLoop("mousemove " + ScreenPointText(menu, 20, 10) + " click 1"); })
        .OnDeadline([&] {
            // Ends the menu and the loop anyway, so that a failure is reported, not hung.
            HWND dialogWindow = FindWindowOfProperty();
            if (!dialogWindow) return;
            ::PostMessageW(dialogWindow, WM_CANCELMODE, 0, 0);
            ::PostMessageW(dialogWindow, WM_COMMAND, ID_TRAY_EXIT, 0);
        });
    user.Start(std::chrono::seconds(60));
    INT_PTR result = dialog->DoModal();
    ASSERT_TRUE(user.Finished()) << user.StoppedAt();
    ASSERT_FALSE(user.Forced());

    EXPECT_EQ(result, IDCANCEL) << "the modal loop returned through the exit path";
    EXPECT_FALSE(dialog->IsWindow());
    EXPECT_TRUE(iconBeforeExit);
    EXPECT_FALSE(AlarmTrayIconExists(mainDialog));
    EXPECT_TRUE(WaitUntil([] { return alarm_test::TrayIconWindow() == nullptr; }))
        << "the tray shows no icon";
    ASSERT_EQ(tips.size(), 2u);
    for (HWND tip : tips) EXPECT_FALSE(::IsWindow(tip));
    EXPECT_TRUE(dialog->Tips().empty());
    std::vector<CString> closes;
    for (const CString& command : mci) {
        if (command.Find(L"close ") == 0) closes.push_back(command);
    }
    EXPECT_EQ(closes, (std::vector<CString>{L"close velalarm_1", L"close velalarm_2"})) << "each once";
    EXPECT_EQ(iconAtClose, (std::vector<bool>{false, false})) << "the icon goes before the pop-ups";
}

constexpr wchar_t kShellBoxTitle[] = L"shell's box";
HWND ShellBox() {
    return ::FindWindowW(L"#32770", kShellBoxTitle);
}

// The lobby button with the shell's own box up (a blocked or broken client
// program): the box is unowned and its loop runs every window's messages, so
// the pop-up can be closed meanwhile and freed with its window, by its close
// button or by the tray's exit. Answering the box then touches nothing of
// it, with freed memory filled, and the client is started once at most.
TEST_F(AlarmWindow, LobbyButtonOutlivesItsPopUpClosedUnderTheShellsBox) {
    struct Case {
        const char* what;
        bool trayExit;
    };
    const Case cases[] = {{"its close button", false}, {"the tray's exit", true}};
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    for (const Case& c : cases) {
        if (dialog && dialog->IsWindow()) dialog->OnTrayExit();
        dialog.reset();
        ASSERT_TRUE(WriteBytes(folder / L"Velbox.exe", "MZ"));
        std::vector<CString> opened;
        std::atomic<bool> boxSeen{false}, closedUnderTheBox{false};
        HWND tip = nullptr;
        shellOpen = [&](const CString& file, const CString&, const CString&, int) {
            opened.push_back(file);
            ::MessageBoxW(nullptr, L"shell", kShellBoxTitle, MB_OK);
            return false;
        };
        now = At(7, 0);
        Start({Reminder(L"due", L"08", L"30")});
        now = At(8, 30);
        dialog->CheckDue();
        ASSERT_EQ(dialog->Tips().size(), 1u) << c.what;
        tip = *dialog->Tips()[0];
        ASSERT_TRUE(WaitUntil([&] {
            RECT rect;
            return ::GetWindowRect(tip, &rect) && rect.top == screenHeight - 200;
        })) << c.what;
        ::UpdateWindow(tip);
        const HWND mainDialog = *dialog;

        const size_t filledBefore = FreedMemoryPoison::FilledCount();
        {
            FreedMemoryPoison poison;
            ModalScript user;
            user.Until([] { return ::IsWindowVisible(ShellBox()) != FALSE; }, "the shell's box")
                .Do([&] {
                    boxSeen = true;
                    if (c.trayExit) {
                        ::PostMessageW(mainDialog, WM_COMMAND, ID_TRAY_EXIT, 0);
                    } else {
                        XdotoolIntoModalLoop("mousemove " + ScreenPointText(tip, 284, 18) + " click 1");
                    }
                })
                .Until([&] { return !::IsWindow(tip); }, "the pop-up closed under the box")
                .Do([&] {
                    HWND box = ShellBox();
                    closedUnderTheBox = ::IsWindowVisible(box) != FALSE;
                    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                })
                .OnDeadline([&] {
                    if (HWND box = ShellBox()) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                });
            user.Start(std::chrono::seconds(60));
            ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(tip, 244, 149) + " click 1")) << c.what;
            EXPECT_TRUE(WaitUntil([&] { return user.Finished(); }, 60000))
                << c.what << ": " << user.StoppedAt();
            EXPECT_FALSE(user.Forced()) << c.what;
            // The click's handler and the box's have both returned.
            dialog->SendMessage(WM_NULL);
        }
        EXPECT_TRUE(boxSeen) << c.what;
        EXPECT_TRUE(closedUnderTheBox) << c.what;
        EXPECT_GT(FreedMemoryPoison::FilledCount(), filledBefore) << c.what;
        ASSERT_EQ(opened.size(), 1u) << c.what << ": the client is started once";
        EXPECT_EQ(opened[0], folder / L"Velbox.exe") << c.what;
        EXPECT_TRUE(dialog->Tips().empty()) << c.what;
        EXPECT_FALSE(dialog->IsWindowVisible()) << c.what << ": the dialog hides, or ended";
        ASSERT_TRUE(Xdotool("mousemove 5 5"));
    }
    // The program goes on: a new reminder fires its pop-up, and it closes.
    dialog->OnTrayExit();
    dialog.reset();
    shellOpen = [](const CString&, const CString&, const CString&, int) { return false; };
    now = At(7, 0);
    Start({Reminder(L"next", L"09", L"00")});
    now = At(9, 0);
    dialog->CheckDue();
    ASSERT_EQ(dialog->Tips().size(), 1u);
    HWND next = *dialog->Tips()[0];
    ::SendMessageW(next, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(next));
}

TEST(AlarmSound, RealMciCommandsReturnWithoutWaitingForPlayback) {
    TestFolder folder(L"mci");
    LARGE_INTEGER start, end, frequency;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    {
        CClockSound first(AlarmSeams::Real().sendMci, L"velalarm_test_1");
        CClockSound second(AlarmSeams::Real().sendMci, L"velalarm_test_2");
        first.Play(folder.Dir());
        second.Play(folder.Dir());
        first.Close();
    }
    ::QueryPerformanceCounter(&end);
    EXPECT_LT((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart, 3000);
    EXPECT_FALSE(ReadBytes(folder / L"playmp3_clock.mp3").empty());
}

}  // namespace

namespace {

// A notch of the real wheel over the list: a page and then the control's own
// rows (three a notch by default), with the bar's thumb drawn where the new
// position puts it.
TEST_F(AlarmWindow, WheelTurnsAPageAndTheDefaultRowsAndTheBarFollows) {
    Start(Numbered(20));
    ASSERT_TRUE(WaitUntil([&] { return List().IsBarShown(); }));
    SCROLLINFO info = {sizeof info, SIF_ALL};
    ASSERT_TRUE(::GetScrollInfo(List(), SB_VERT, &info));
    const int page = static_cast<int>(info.nPage);
    UINT lines = 3;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    ASSERT_EQ(page, 5);
    ASSERT_EQ(List().SendMessage(LVM_GETTOPINDEX), 0);
    RECT bar = List().BarRect();
    const int barX = bar.left + 6;
    ClockBarThumb before = List().Thumb();
    ASSERT_TRUE(before.usable);
    const COLORREF thumbColour = SkinPixel(30, 5), trackColour = SkinPixel(45, 6);

    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(List(), 100, 100) + " click 5"));
    const int down = page + static_cast<int>(lines);
    EXPECT_TRUE(WaitUntil([&] { return List().SendMessage(LVM_GETTOPINDEX) == down; }))
        << "top row " << List().SendMessage(LVM_GETTOPINDEX);
    List().SendMessage(WM_NULL);
    EXPECT_EQ(List().SendMessage(LVM_GETTOPINDEX), down) << "one notch, once";
    ClockBarThumb after = List().Thumb();
    ASSERT_TRUE(after.usable);
    EXPECT_GT(after.top, before.Bottom()) << "the thumb moved past its old place";
    EXPECT_TRUE(WaitUntil([&] {
        return ColourDistance(ListPixel(barX, after.top + after.length / 2), thumbColour) <= 8 &&
               ColourDistance(ListPixel(barX, before.top + before.length / 2), trackColour) <= 8;
    })) << "the bar on the screen shows the thumb at the new position";

    ASSERT_TRUE(Xdotool("click 4"));
    EXPECT_TRUE(WaitUntil([&] { return List().SendMessage(LVM_GETTOPINDEX) == 0; }))
        << "top row " << List().SendMessage(LVM_GETTOPINDEX);
    EXPECT_TRUE(WaitUntil([&] {
        return ColourDistance(ListPixel(barX, before.top + before.length / 2), thumbColour) <= 8 &&
               ColourDistance(ListPixel(barX, after.top + after.length / 2), trackColour) <= 8;
    })) << "and back at the top";
}

}  // namespace

namespace {

// The main dialog started while another program held clock.ini so that it
// could not be read: the file's reminders are taken in before anything is
// saved over it, and they come first (they are the older ones).
class AlarmUnreadFile : public AlarmWindow {
protected:
    CString path = folder / L"bin\\clock.ini";
    std::string original;
    std::unique_ptr<HeldFile> held;

    void SetUp() override {
        ::CreateDirectoryW(folder / L"bin", nullptr);
        original =
            WriteClockBytes({Reminder(L"A", L"09", L"00", kRepeatEveryDay), Reminder(L"B", L"10", L"00")});
        ASSERT_TRUE(WriteBytes(path, original));
        held = std::make_unique<HeldFile>(path, GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_TRUE(held->IsHeld());
        answer = [](ClockDialogKind) -> INT_PTR { return IDOK; };
        Start({});
        ASSERT_TRUE(dialog->Clocks().IsEmpty()) << "the file could be read";
        ASSERT_FALSE(List().IsWindowVisible());
    }
    std::vector<CString> FileTasks() {
        std::vector<CString> tasks;
        for (const stTimeItem& item : FileItems()) tasks.push_back(item.strContent);
        return tasks;
    }
};

TEST_F(AlarmUnreadFile, FirstChangeAfterTheReleaseReadsTheFileBeforeSaving) {
    held->Release();
    dialog->AddClock(Reminder(L"new", L"11", L"00"));
    EXPECT_EQ(RowTasks(), (std::vector<CString>{L"new", L"B", L"A"}));
    EXPECT_TRUE(List().IsWindowVisible());
    EXPECT_EQ(FileTasks(), (std::vector<CString>{L"A", L"B", L"new"}));
    ASSERT_EQ(dialog->Clocks().Count(), 3u);
    EXPECT_EQ(dialog->Clocks().Items()[2].strId, L"3");
    EXPECT_EQ(::GetFileAttributesW(path + L".bak"), INVALID_FILE_ATTRIBUTES) << "nothing to keep aside";
}

TEST_F(AlarmUnreadFile, ChangeWhileStillHeldWaitsForTheDueCheckAfterTheRelease) {
    dialog->AddClock(Reminder(L"new", L"11", L"00"));
    EXPECT_EQ(RowTasks(), (std::vector<CString>{L"new"})) << "the change is shown";
    // An edit of the new one as well, still unsaved.
    stTimeItem out;
    ASSERT_TRUE(dialog->EditClock(dialog->Clocks().Items()[0].key, out));
    held->Release();
    EXPECT_EQ(ReadBytes(path), original) << "replaced while unread";

    dialog->CheckDue();
    EXPECT_EQ(RowTasks(), (std::vector<CString>{L"new", L"B", L"A"}));
    EXPECT_EQ(FileTasks(), (std::vector<CString>{L"A", L"B", L"new"}));
    // Taken in, the file's reminders fire like the others.
    now = At(10, 0);
    dialog->CheckDue();
    EXPECT_EQ(dialog->Tips().size(), 1u);
    EXPECT_EQ(FileTasks(), (std::vector<CString>{L"A", L"new"})) << "the once reminder went";
}

TEST_F(AlarmUnreadFile, ChangeWhileStillHeldIsSavedWithTheFileAtTheExit) {
    dialog->AddClock(Reminder(L"new", L"11", L"00"));
    held->Release();
    dialog->OnTrayExit();
    EXPECT_EQ(FileTasks(), (std::vector<CString>{L"A", L"B", L"new"}));
    EXPECT_EQ(::GetFileAttributesW(path + L".new"), INVALID_FILE_ATTRIBUTES);
}

// Another program writes clock.ini beside the running alarm clock: one was
// rewriting it as the clock started (cut, and the first reminder written),
// one changes it while the clock runs. The next change's save keeps what
// each wrote as the backup, whole.
TEST_F(AlarmWindow, OtherWritersVersionsAreKeptByTheNextSave) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    const CString path = folder / L"bin\\clock.ini";
    const std::string whole = WriteClockBytes(
        {Reminder(L"A", L"09", L"00"), Reminder(L"B", L"10", L"00"), Reminder(L"C", L"11", L"00")});
    const std::string firstPart = WriteClockBytes({Reminder(L"A", L"09", L"00")});
    ASSERT_TRUE(WriteBytes(path, whole));
    auto writer = std::make_unique<HeldFile>(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer->IsHeld());
    ASSERT_TRUE(writer->Cut());
    ASSERT_TRUE(writer->Write(firstPart));
    answer = [](ClockDialogKind) -> INT_PTR { return IDOK; };
    Start({});
    EXPECT_EQ(RowTasks(), (std::vector<CString>{L"A"})) << "read half-way";
    ASSERT_TRUE(writer->Write(whole.substr(firstPart.size())));
    writer.reset();

    dialog->AddClock(Reminder(L"new", L"12", L"00"));
    EXPECT_EQ(ReadBytes(path + L".bak"), whole) << "B and C are kept";
    std::vector<stTimeItem> saved = FileItems();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].strContent, L"new");

    // Changed while the clock runs: the other version is the backup.
    const std::string theirs = WriteClockBytes({Reminder(L"theirs", L"13", L"00")});
    ASSERT_TRUE(WriteBytes(path, theirs));
    dialog->DeleteClock(dialog->Clocks().Items()[0].key);
    EXPECT_EQ(ReadBytes(path + L".bak"), theirs);
    saved = FileItems();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].strContent, L"new");
}

// Another program holds the backup open while the file has changed: the
// user's new reminder is in the file at once, not at a later due check or
// the exit, and the other version is under the second name.
TEST_F(AlarmWindow, HeldBackupDoesNotHoldBackTheUsersChange) {
    const CString path = folder / L"bin\\clock.ini";
    answer = [](ClockDialogKind) -> INT_PTR { return IDOK; };
    Start({Reminder(L"A", L"09", L"00")});
    ASSERT_TRUE(WriteBytes(path + L".bak", "older"));
    const std::string theirs = WriteClockBytes({Reminder(L"theirs", L"13", L"00")});
    ASSERT_TRUE(WriteBytes(path, theirs));
    HeldFile held(path + L".bak", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(held.IsHeld());

    dialog->AddClock(Reminder(L"new", L"12", L"00"));
    std::vector<stTimeItem> saved = FileItems();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].strContent, L"new");
    EXPECT_EQ(ReadBytes(path + L".bak2"), theirs);
    EXPECT_EQ(ReadBytes(path + L".bak"), "older");
}

}  // namespace
