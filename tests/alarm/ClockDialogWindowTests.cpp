// The add/edit dialog, its skinned combo boxes and the delete box as the
// user meets them: opened from the main dialog through the real dialog seam,
// driven with the real mouse and keys from a thread of the user's own while
// this thread runs the modal loops, as the program does.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alarm/AddClock.h"
#include "alarm/AlarmSeams.h"
#include "alarm/ClockStore.h"
#include "alarm/ComboBoxXP.h"
#include "alarm/DelMsg.h"
#include "alarm/SkinScrollWnd.h"
#include "alarm/VelalarmDlg.h"
#include "alarm/resource.h"
#include "tests/alarm/Reminders.h"
#include "tests/support/Harness.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WindowTestEnvironment.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

// Takes the task first because the tests differ mostly in task and time, and reorders the
// arguments for MakeReminder, which wants the repeat text first.
stTimeItem Reminder(const wchar_t* task, const wchar_t* hour, const wchar_t* minute,
                    const wchar_t* repeat = L"只一次") {
    return MakeReminder(repeat, hour, minute, task);
}

// Builds a fixed moment for the clock seam. SYSTEMTIME puts the day of the week before the day of
// the month, so this is Wednesday 15 May 2024; At(8, 30) gives 08:30:10.
SYSTEMTIME At(int hour, int minute) {
    SYSTEMTIME time = {2024, 5, 3, 15, static_cast<WORD>(hour), static_cast<WORD>(minute), 10, 0};
    return time;
}

// The rectangle is in screen coordinates, as the mouse commands and the placement checks need it.
RECT WindowRect(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

// Takes client coordinates and reads the pixel from the screen itself rather than from the
// window's device context. A paint may not have arrived there yet, so callers poll this inside a
// wait instead of reading it once.
COLORREF ScreenPixel(HWND window, int x, int y) {
    POINT point = {x, y};
    ::ClientToScreen(window, &point);
    ScreenShot shot(RECT{point.x, point.y, point.x + 1, point.y + 1});
    return shot.Pixel(0, 0);
}

// 0xRRGGBB of a pixel of a PNG resource of this program.
COLORREF PngPixel(UINT id, int x, int y) {
    ImagePtr image;
    // RGB() leaves the top byte zero, so this value matches no real colour and a resource that
    // fails to load is not mistaken for a pixel.
    if (!LoadPngResource(id, image)) return 0xFFFFFFFF;
    Gdiplus::Color colour;
    static_cast<Gdiplus::Bitmap*>(image.get())->GetPixel(x, y, &colour);
    // RGB() puts its first argument in the lowest byte, so passing blue first gives 0xRRGGBB. Red
    // 0x12, green 0x34 and blue 0x56 become 0x123456, the form the colour constants in these tests
    // have.
    return RGB(colour.GetB(), colour.GetG(), colour.GetR());
}

// The middle row of the wide button's label, once the button shows one:
// the strip holds more than the face's own colour.
std::vector<COLORREF> LabelStrip(HWND dialog) {
    // One row of 34 pixels, x from 153 to 187 at y 170, counted from the dialog's top left corner.
    const RECT strip = {127 + 26, 157 + 13, 127 + 60, 157 + 14};
    const RECT window = WindowRect(dialog);
    const RECT onScreen = {window.left + strip.left, window.top + strip.top, window.left + strip.right,
                           window.top + strip.bottom};
    // A blank button face has one colour along the whole row, so a pixel that differs from the
    // first shows that the label has been drawn. Without the wait, two strips taken too early
    // could compare equal.
    const ScreenShot shot = WaitForScreen(onScreen, [](const ScreenShot& s) {
        for (int x = 1; x < s.Width(); ++x) {
            if (s.Pixel(x, 0) != s.Pixel(0, 0)) return true;
        }
        return false;
    });
    // Copied into a plain vector so that the strips of two dialogs, taken at different times, can
    // be compared with one another.
    std::vector<COLORREF> pixels;
    for (int x = 0; x < shot.Width(); ++x) pixels.push_back(shot.Pixel(x, 0));
    return pixels;
}

// The point goes straight behind "mousemove " in an Xdotool command. It shares its name with the
// clock helper above; the window argument tells the two apart.
std::string At(HWND window, int x, int y) {
    return ScreenPointText(window, x, y);
}

// Returns the start of an Xdotool command, with a trailing space so that the key command follows
// in the same call. The keys then go to this window whichever one had the X focus before.
std::string KeyboardTo(HWND window) {
    // Wine keeps the X window of a top-level window in this property.
    auto xid = reinterpret_cast<ULONG_PTR>(::GetPropW(window, L"__wine_x11_whole_window"));
    return "windowfocus " + std::to_string(xid) + " ";
}

// Reads at most 255 characters. Within one process GetWindowTextW sends WM_GETTEXT, so a call from
// the user's thread is answered by the thread that owns the window. For a combo box the result is
// the chosen item without the suffix its face may show.
CString Text(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
}

// The visible top-level window of this process with the title.
HWND FindShown(const wchar_t* title) {
    // The search covers this process alone, so a window of another program with the same title is
    // not picked up. A window that exists but is still hidden does not count, which keeps the
    // script from starting too early.
    for (HWND window : TopLevelWindows(::GetCurrentProcessId())) {
        if (::IsWindowVisible(window) && Text(window) == title) return window;
    }
    return nullptr;
}

// Collects the frames around the drop lists, shown or hidden, wherever they hang in the window
// tree: top-level, direct child of a top-level window, or child of the desktop. The tests use it
// to count frames while a dialog is open and to prove that none outlives it.
std::vector<HWND> SkinFrames() {
    std::vector<HWND> frames;
    for (HWND window : TopLevelWindows(::GetCurrentProcessId())) {
        if (Text(window) == kSkinScrollFrameName) frames.push_back(window);
        HWND child = nullptr;
        // Passing the last hit back in continues the search behind it; null starts it at the first
        // child and null as the result ends it.
        while ((child = ::FindWindowExW(window, child, nullptr, kSkinScrollFrameName)))
            frames.push_back(child);
    }
    // Frames made children of the desktop are top-level as well.
    HWND desktopChild = nullptr;
    // This search runs over the windows of the whole desktop, so hits from other processes are
    // dropped by process id. Frames that the first loop found already are skipped, or the count of
    // three in the add dialog would come out too high.
    while ((desktopChild = ::FindWindowExW(nullptr, desktopChild, nullptr, kSkinScrollFrameName))) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(desktopChild, &pid);
        bool known = false;
        for (HWND f : frames) known = known || f == desktopChild;
        if (pid == ::GetCurrentProcessId() && !known) frames.push_back(desktopChild);
    }
    return frames;
}

// The user's hands: the shared modal script waits for the dialog with the
// title, runs the script on it while the dialog's modal loop runs on the
// test's thread, and notes what it saw. A script that left the dialog open
// ends with a cancel so that the test fails rather than hangs.
class User {
public:
    // The script's thread starts here, before the dialog exists, and polls FindShown until the
    // title appears. A User must therefore be made before the click that opens the dialog. The
    // script is copied into the lambda, so the caller's copy need not live on.
    User(const wchar_t* title, std::function<void(User&, HWND)> script) : m_title(title) {
        m_script.AtWindow([this] { return FindShown(m_title); },
                          [this, script](HWND dialog) { script(*this, dialog); }, "the dialog");
        m_script.Start(std::chrono::seconds(60));
    }
    // Notes a failure and lets the script go on, so that it still reaches the step that closes the
    // dialog. AsUser compares the collected text with an empty string on the test's thread.
    void Expect(bool condition, const std::string& what) {
        if (!condition) m_failures += what + "; ";
    }
    // A check of the screen: the drawing reaches it some time after the
    // paint, so the check is read again until it holds or the deadline passes.
    void ExpectOnScreen(const std::function<bool()>& shows, const std::string& what) {
        Expect(WaitUntil(shows, kScreenWaitMs), what);
    }
    // Written by the script while it runs, so read it after Done() has turned true.
    const std::string& Failures() const { return m_failures; }
    bool Forced() const { return m_script.Forced(); }
    bool Done() const { return m_script.Finished(); }
    std::string StoppedAt() const { return m_script.StoppedAt(); }

private:
    CString m_title;
    std::string m_failures;
    // Declared last so that it is destroyed first: its steps use the title and the failure text
    // above.
    ModalScript m_script;
};

// Gives the program's own combo box object, or null when the id has no such object or it is of
// another class. The callers use the result without a check, so pass only the ids of the three
// skinned boxes.
CComboBoxXP* Box(HWND dialog, UINT id) {
    return dynamic_cast<CComboBoxXP*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, id)));
}

// The drop list is a window of its own and not a child of the combo box, so GetDlgItem cannot find
// it; COMBOBOXINFO names it. Its size field must be filled in before the call. The result is null
// if the call fails.
HWND ListOf(HWND combo) {
    COMBOBOXINFO info = {sizeof info};
    ::GetComboBoxInfo(combo, &info);
    return info.hwndList;
}

// Runs the real main dialog on a test folder with a clock the test sets. A test calls Start first
// and then one of the three opening helpers, which go through AsUser and return after the user's
// script has ended; only then are the stored reminders checked.
class ClockDialogs : public ::testing::Test {
protected:
    // Serves as the program's folder and as its temp folder, so the reminder file is written under
    // it, in bin.
    TestFolder folder{L"clockdlg"};
    // The clock seam reads this at each call, so a test moves the program's time by assigning to
    // it. The start value, 14:05, is what the add dialog offers as its opening hour and minute.
    SYSTEMTIME now = At(14, 5);
    std::vector<ClockDialogKind> opened;
    // Runs after the main dialog has decided to open a dialog and before the real one comes up;
    // left empty, nothing happens there. The due-check tests use it to change the reminders behind
    // an open dialog.
    std::function<void()> beforeDialog;
    std::unique_ptr<CVelalarmDlg> dialog;
    // Carries the hour chosen in a script out to the checks that follow on the test's thread.
    CString m_chosen;
    // Counts the clicks on the add button so that they alternate between x 125 for even counts and
    // x 180 for odd ones.
    int m_nAddClicks = 0;
    std::vector<COLORREF> m_labelPixels;

    // Starts from the real seams and replaces what a test must control: the clock, the sound
    // commands and the temp folder. The dialog seam is wrapped rather than replaced, so the real
    // dialogs still open.
    AlarmSeams Seams() {
        AlarmSeams seams = AlarmSeams::Real();
        seams.clock = [this] { return now; };
        // The original function has to be copied before the member is overwritten; otherwise the
        // wrapper would call itself without end.
        auto real = seams.runClockDialog;
        seams.runClockDialog = [this, real](ClockDialogKind kind, HWND owner, const RECT& rect) {
            opened.push_back(kind);
            if (beforeDialog) beforeDialog();
            return real(kind, owner, rect);
        };
        // Swallows the commands, so a reminder that falls due in a test plays nothing.
        seams.sendMci = [](const CString&) {};
        seams.tempFolder = [this] { return folder.Dir(); };
        return seams;
    }

    // Brings up the main dialog with the given reminders in its file. With an empty list no file
    // is written, and one left from an earlier Start stays as it is; a test that starts twice
    // resets the dialog and deletes the file first.
    void Start(const std::vector<stTimeItem>& items) {
        ::CreateDirectoryW(folder / L"bin", nullptr);
        m_labelPixels.clear();
        if (!items.empty()) {
            // Written before the dialog is constructed, so that the program finds the reminders in
            // its file as it would at a normal start.
            ASSERT_TRUE(WriteBytes(folder / L"bin\\clock.ini", WriteClockBytes(items)));
        }
        dialog = std::make_unique<CVelalarmDlg>(Seams(), folder.Dir());
        ASSERT_TRUE(dialog->Create(IDD_VELALARM_DIALOG));
        ASSERT_TRUE(WaitUntil([&] { return dialog->IsWindowVisible() != FALSE; }));
        // A fixed place keeps the dialogs that open beside it at known spots: from (300, 150) the
        // add dialog goes to (290, 240) and the delete box to (300, 250).
        dialog->SetWindowPos(nullptr, 300, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        dialog->UpdateWindow();
        // Parks the pointer away from the dialog, so no button starts a test in its hover look.
        Xdotool("mousemove 5 5");
    }

    // Releases the mouse button first, because a script that stopped between press and release
    // would leave it down for the next test. The main dialog is then closed by its own exit path
    // before the object goes.
    void TearDown() override {
        Xdotool("mouseup 1 mousemove 5 5");
        if (dialog && dialog->IsWindow()) dialog->OnTrayExit();
        dialog.reset();
        // Comes after the reset on purpose: by now the windows that own the frames are gone, so
        // any frame still found has been left behind.
        EXPECT_TRUE(SkinFrames().empty()) << "no skinned list frame left behind";
    }

    // Reads the file from disk again, so a check on it proves that a change was saved and not just
    // made in memory.
    std::vector<stTimeItem> FileItems() {
        return ReadClockBytes(ReadBytes(folder / L"bin\\clock.ini"), 1252).items;
    }

    // Runs the script as the user of the dialog that `open` brings up.
    void AsUser(const wchar_t* title, const std::function<void()>& open,
                std::function<void(User&, HWND)> script) {
        // The user must be waiting before open() runs, since the dialog it brings up is modal and
        // is worked and closed by the script.
        User user(title, std::move(script));
        open();
        // Waits for the script and not for the window, because the failure text is complete only
        // when the script has ended. If time runs out, StoppedAt tells which step it was in.
        ASSERT_TRUE(WaitUntil([&] { return user.Done(); }, 60000)) << user.StoppedAt();
        EXPECT_EQ(user.Failures(), "");
        EXPECT_FALSE(user.Forced()) << "the dialog was still open when the user was done";
        // Leaves the pointer where it touches no window of the next step.
        Xdotool("mousemove 5 5");
    }

    void AddByButton(std::function<void(User&, HWND)> script) {
        // Alternate spots on the button: two quick clicks on one spot would
        // make a double-click, which presses no button.
        int x = (m_nAddClicks++ % 2) ? 180 : 125;
        AsUser(
            kAddClockTitle, [&] { Xdotool("mousemove " + At(*dialog, x, 355) + " click 1"); },
            std::move(script));
    }

    // Row 0 shows the newest reminder, which is the last entry of Clocks().Items(): with "a" and
    // "b" stored in that order, this edits "b" at index 1.
    void EditFirstRow(std::function<void(User&, HWND)> script) {
        AsUser(
            kAddClockTitle,
            [&] {
                // The icon's place is asked for at the moment of the click, in the list's own
                // coordinates. Eight pixels in from its corner is a spot inside the icon.
                ClockRowIcons icons = dialog->List().RowIcons(0);
                Xdotool("mousemove " + At(dialog->List(), icons.edit.left + 8, icons.edit.top + 8) +
                        " click 1");
            },
            std::move(script));
    }

    // Works as EditFirstRow does, on the remove icon of the same row and with the delete box's
    // title.
    void DeleteFirstRow(std::function<void(User&, HWND)> script) {
        AsUser(
            kDelMsgTitle,
            [&] {
                ClockRowIcons icons = dialog->List().RowIcons(0);
                Xdotool("mousemove " + At(dialog->List(), icons.remove.left + 8, icons.remove.top + 8) +
                        " click 1");
            },
            std::move(script));
    }
};

// Clicks a combo box's face, then the item with this text in its list.
void Choose(User& user, HWND dialog, UINT id, const wchar_t* text) {
    // Goes the way a user does, by mouse, so the box's own drop, draw and close-up code runs.
    // CB_SETCURSEL would pass all of it by.
    HWND combo = ::GetDlgItem(dialog, id);
    RECT face = WindowRect(combo);
    Xdotool("mousemove " + std::to_string((face.left + face.right) / 2) + " " +
            std::to_string((face.top + face.bottom) / 2) + " click 1");
    HWND list = ListOf(combo);
    // Both signs are needed: the combo box must count as dropped and its list must be on the
    // screen, or the next click would miss it.
    bool open =
        WaitUntil([&] { return ::IsWindowVisible(list) && ::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0); });
    user.Expect(open, "the list did not open");
    // Without an open list the click meant for the item would land on whatever lies below.
    if (!open) return;
    // The start index -1 searches the whole list from its first item. The match is on the full
    // text, so L"07" does not stop at a longer item, and no match gives -1.
    int index =
        static_cast<int>(::SendMessageW(combo, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(text)));
    user.Expect(index >= 0, "no such item");
    ::SendMessageW(list, LB_SETTOPINDEX, index, 0);
    // Measured after the list has been scrolled to the item. Before that, the rectangle of a far
    // item such as minute 59 would lie outside the visible part and the click would miss.
    RECT item;
    ::SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    Xdotool("mousemove " + At(list, 30, (item.top + item.bottom) / 2) + " click 1");
    user.Expect(WaitUntil([&] { return !::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0); }),
                "the list stayed open");
    // Compares with the bare item text: after choosing "07" the window text is "07" although the
    // face shows "07时".
    user.Expect(Text(combo) == text, "the choice was not taken");
}

TEST_F(ClockDialogs, AddFromTheButtonShowsNowAndOkStoresTheOpeningValues) {
    Start({});
    RECT main = WindowRect(*dialog);
    AddByButton([&](User& user, HWND add) {
        RECT rect = WindowRect(add);
        // With the main dialog at (300, 150) this expects (290, 240).
        user.Expect(rect.left == main.left - 10 && rect.top == main.top + 90, "placed at (X - 10, Y + 90)");
        user.Expect(!::IsWindowEnabled(*dialog), "the main dialog is disabled");
        user.Expect(::GetWindow(add, GW_OWNER) == dialog->GetSafeHwnd(), "owned by the main dialog");
        user.Expect(Text(add) == L"添加闹钟", "title");
        user.Expect(Box(add, IDC_COMBO_REPEAT)->GetFaceText() == L"只一次", "repeat face");
        // The clock stands at 14:05. The faces add a suffix to hour and minute, while the stored
        // strings checked below are the bare "14" and "05".
        user.Expect(Box(add, IDC_COMBO_HOUR)->GetFaceText() == L"14时", "hour face");
        user.Expect(Box(add, IDC_COMBO_MINUTE)->GetFaceText() == L"05分", "minute face");
        user.Expect(Text(::GetDlgItem(add, IDC_TASK_EDIT)).IsEmpty(), "empty task");
        // One frame for each of the three combo boxes, there although none of the lists has been
        // opened.
        user.Expect(SkinFrames().size() == 3, "each list wrapped before its first drop");
        // The frame's title band, the body and the OK button's face.
        ::UpdateWindow(add);
        // The expected colour comes from the program's own picture, so a changed skin needs no new
        // number here. The tolerance leaves room for small differences between the picture and its
        // drawn form.
        COLORREF band = PngPixel(IDB_WINDOW_FRAME, 10, 16);
        user.ExpectOnScreen([&] { return ColourDistance(ScreenPixel(add, 150, 5), band) <= 40; },
                            "title band");
        user.ExpectOnScreen([&] { return ScreenPixel(add, 150, 140) == 0xFAFAFA; }, "body");
        user.ExpectOnScreen(
            [&] {
                return ColourDistance(ScreenPixel(add, 116, 180), PngPixel(IDB_WIDE_BUTTON, 2, 23)) <= 24;
            },
            "OK face");
        user.ExpectOnScreen(
            [&] { return ColourDistance(ScreenPixel(add, 82, 63), PngPixel(IDB_EDIT_FRAME, 2, 0)) <= 24; },
            "task frame");
        // This spot is on the OK button; the other tests press it at the same place.
        Xdotool("mousemove " + At(add, 150, 170) + " click 1");
    });
    ASSERT_EQ(dialog->Clocks().Count(), 1u);
    const stTimeItem& item = dialog->Clocks().Items()[0];
    EXPECT_EQ(item.strRepeat, L"只一次");
    EXPECT_EQ(item.strHour, L"14");
    EXPECT_EQ(item.strMinute, L"05");
    // The task box was left empty, so the stored text is the default one.
    EXPECT_EQ(item.strContent, L"闹钟");
    EXPECT_EQ(FileItems().size(), 1u);
    EXPECT_TRUE(::IsWindowEnabled(*dialog));
    EXPECT_TRUE(SkinFrames().empty()) << "the lists' frames went with the dialog";
}

TEST_F(ClockDialogs, ChosenItemsAreStoredExactly) {
    Start({});
    AddByButton([&](User& user, HWND add) {
        Choose(user, add, IDC_COMBO_REPEAT, L"星期五");
        Choose(user, add, IDC_COMBO_HOUR, L"07");
        Choose(user, add, IDC_COMBO_MINUTE, L"30");
        user.Expect(Box(add, IDC_COMBO_HOUR)->GetFaceText() == L"07时", "hour face");
        // The repeat box shows its item unchanged; only the hour and minute faces carry a suffix.
        user.Expect(Box(add, IDC_COMBO_REPEAT)->GetFaceText() == L"星期五", "repeat face without suffix");
        // Each closed face: the blue-green border, the white inside and the
        // drop arrow at the right.
        for (UINT id : {IDC_COMBO_REPEAT, IDC_COMBO_HOUR, IDC_COMBO_MINUTE}) {
            // Repainted at once, so that the colours below belong to the closed face and not to a
            // state left from the drop.
            HWND combo = ::GetDlgItem(add, id);
            ::RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            RECT client;
            ::GetClientRect(combo, &client);
            // The screen catches up with the paint while the loop runs on.
            user.ExpectOnScreen([&] { return ScreenPixel(combo, 0, client.bottom / 2) == 0x009EB8u; },
                                "face border");
            user.ExpectOnScreen([&] { return ScreenPixel(combo, 3, client.bottom / 2) == 0xFFFFFFu; },
                                "face inside");
            user.ExpectOnScreen([&] { return ScreenPixel(combo, client.right - 9, 12) == 0x009EB8u; },
                                "drop arrow of box " + std::to_string(id));
        }
        Xdotool("mousemove " + At(add, 150, 170) + " click 1");
    });
    ASSERT_EQ(dialog->Clocks().Count(), 1u);
    const stTimeItem& item = dialog->Clocks().Items()[0];
    EXPECT_EQ(item.strRepeat, L"星期五");
    EXPECT_EQ(item.strHour, L"07");
    EXPECT_EQ(item.strMinute, L"30");
}

TEST_F(ClockDialogs, ListsDropUnderTheirBoxesWithTheSkinnedBarWhereNeeded) {
    Start({});
    AddByButton([&](User& user, HWND add) {
        struct {
            UINT id;
            // Whether the list is too long to show whole: the nine repeat items fit, the hours and
            // minutes need the bar.
            bool bar;
        } boxes[] = {{IDC_COMBO_REPEAT, false}, {IDC_COMBO_HOUR, true}, {IDC_COMBO_MINUTE, true}};
        for (const auto& b : boxes) {
            HWND combo = ::GetDlgItem(add, b.id);
            CComboBoxXP* box = Box(add, b.id);
            HWND frame = box->ListFrame();
            user.Expect(frame != nullptr, "wrapped before the first drop");
            // The checks that follow need the frame, so this box is passed over and the next one
            // is still tried.
            if (!frame) continue;
            user.Expect(!::IsWindowVisible(frame), "hidden while closed");
            RECT face = WindowRect(combo);
            Xdotool("mousemove " + std::to_string((face.left + face.right) / 2) + " " +
                    std::to_string((face.top + face.bottom) / 2) + " click 1");
            user.Expect(WaitUntil([&] { return ::IsWindowVisible(frame) != FALSE; }), "frame shown");
            RECT dropped;
            ::SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
            RECT rect = WindowRect(frame);
            // Both rectangles are in screen coordinates: the frame starts at the box's left edge
            // and directly at its bottom edge.
            user.Expect(rect.left == face.left && rect.top == face.bottom, "under the box");
            int height = rect.bottom - rect.top;
            if (b.id == IDC_COMBO_REPEAT) {
                user.Expect(height == 191, "nine items: 191 high, got " + std::to_string(height));
            } else {
                user.Expect(height == dropped.bottom - dropped.top, "the dropped rectangle's height");
            }
            user.Expect(rect.right - rect.left == dropped.right - dropped.left, "the dropped width");
            HWND bar = ::GetDlgItem(frame, IDC_SKIN_VSCROLL);
            // Compares for equality, so the same line waits for the bar to appear on the long
            // lists and to be absent on the short one.
            user.Expect(WaitUntil([&] { return (::IsWindowVisible(bar) != FALSE) == b.bar; }, 3000),
                        "skinned bar shown exactly for hours and minutes");
            // The item under the pointer is painted in the highlight colour.
            HWND list = ListOf(combo);
            RECT item;
            ::SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
            // Two moves one pixel apart make sure that the list gets a real mouse movement, even
            // if the pointer already stood on the first spot after the drop.
            Xdotool("mousemove " + At(list, 30, item.top + 3) + " mousemove " + At(list, 31, item.top + 4));
            bool hover =
                WaitUntil([&] { return ScreenPixel(list, 2, item.top + 2) == 0x82D6FFu; }, kScreenWaitMs);
            // Reports the colour that was read, so a failed run shows what was on the screen
            // instead.
            if (!hover) {
                char seen[64];
                sprintf(seen, "hover colour (saw %06lx)", ScreenPixel(list, 2, item.top + 2));
                user.Expect(false, seen);
            }
            // The list has to be closed before the next round, whose click would otherwise close
            // it instead of opening another one.
            Xdotool(KeyboardTo(add) + "key Escape");
            user.Expect(WaitUntil([&] { return !::IsWindowVisible(frame); }), "frame hidden at close-up");
            user.Expect(::IsWindowVisible(add) != FALSE, "Escape on an open list keeps the dialog");
        }
        ::PostMessageW(add, WM_COMMAND, IDCANCEL, 0);
    });
}

TEST_F(ClockDialogs, KeysWorkAsInADropDownListAndEnterStoresTheEntries) {
    Start({Reminder(L"old", L"09", L"15")});
    EditFirstRow([&](User& user, HWND edit) {
        HWND hour = ::GetDlgItem(edit, IDC_COMBO_HOUR);
        RECT face = WindowRect(hour);
        // Open and close once: the hour box has the focus.
        Xdotool("mousemove " + std::to_string((face.left + face.right) / 2) + " " +
                std::to_string((face.top + face.bottom) / 2) + " click 1");
        // Escape must arrive while the list is down. On a closed box it cancels the dialog, and
        // the rest of the script would have no window to work on.
        WaitUntil([&] { return ::SendMessageW(hour, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        Xdotool(KeyboardTo(edit) + "key Escape");
        user.Expect(WaitUntil([&] { return !::SendMessageW(hour, CB_GETDROPPEDSTATE, 0, 0); }), "closed");
        user.Expect(::IsWindowVisible(edit) != FALSE, "still open after Escape on the list");
        Xdotool(KeyboardTo(edit) + "key Down");
        user.Expect(WaitUntil([&] { return !Text(hour).IsEmpty(); }), "Down selects");
        // Kept as the mark to compare with: the next Down must leave this item and Up must come
        // back to it.
        CString first = Text(hour);
        Xdotool(KeyboardTo(edit) + "key Down");
        user.Expect(WaitUntil([&] { return Text(hour) != first; }), "Down moves on");
        Xdotool(KeyboardTo(edit) + "key Up");
        user.Expect(WaitUntil([&] { return Text(hour) == first; }), "Up moves back");
        // Opened with F4, Down and Enter choose and close; the dialog stays.
        Xdotool(KeyboardTo(edit) + "key F4");
        user.Expect(WaitUntil([&] { return ::SendMessageW(hour, CB_GETDROPPEDSTATE, 0, 0) != 0; }),
                    "F4 opens");
        // Both keys go in one command: Down moves one item on from the one marked above, and
        // Return takes it and closes the list.
        Xdotool(KeyboardTo(edit) + "key Down Return");
        user.Expect(WaitUntil([&] { return !::SendMessageW(hour, CB_GETDROPPEDSTATE, 0, 0); }),
                    "Enter closes");
        user.Expect(::IsWindowVisible(edit) != FALSE, "Enter on an open list keeps the dialog");
        CString chosen = Text(hour);
        user.Expect(chosen != first, "Enter took the item");
        // Stored in the fixture because the script's locals are gone when the test's thread
        // compares the saved hour.
        m_chosen = chosen;
        // Enter on the closed box: as the OK button.
        Xdotool(KeyboardTo(edit) + "key Return");
    });
    ASSERT_EQ(dialog->Clocks().Count(), 1u);
    EXPECT_EQ(dialog->Clocks().Items()[0].strHour, m_chosen);
    EXPECT_EQ(dialog->Clocks().Items()[0].strContent, L"old");
    EXPECT_EQ(FileItems()[0].strHour, m_chosen);
}

TEST_F(ClockDialogs, EditShowsTheValuesAndCloseEscapeAndWmCloseChangeNothing) {
    Start({Reminder(L"打怪", L"21", L"45", L"每一天")});
    const char* ways[] = {"close button", "Escape", "WM_CLOSE"};
    // The three rounds run on the same main dialog without a new Start. A change that slipped
    // through in one round would also show in the opening values of the next.
    for (const char* way : ways) {
        EditFirstRow([&](User& user, HWND edit) {
            user.Expect(Text(edit) == L"添加闹钟", "the title stays in edit mode");
            user.Expect(Box(edit, IDC_COMBO_REPEAT)->GetFaceText() == L"每一天", "repeat");
            user.Expect(Box(edit, IDC_COMBO_HOUR)->GetFaceText() == L"21时", "hour");
            user.Expect(Box(edit, IDC_COMBO_MINUTE)->GetFaceText() == L"45分", "minute");
            user.Expect(Text(::GetDlgItem(edit, IDC_TASK_EDIT)) == L"打怪", "task");
            // Something typed and chosen, then thrown away.
            ::SendMessageW(::GetDlgItem(edit, IDC_TASK_EDIT), WM_SETTEXT, 0,
                           reinterpret_cast<LPARAM>(L"changed"));
            // Changes the hour from 21 to 03, so that a way of closing which stored the entries
            // would be caught below.
            Choose(user, edit, IDC_COMBO_HOUR, L"03");
            // A std::string, so that == compares the characters and not the addresses.
            std::string w = way;
            if (w == "close button") Xdotool("mousemove " + At(edit, 304, 18) + " click 1");
            if (w == "Escape") Xdotool(KeyboardTo(edit) + "key Escape");
            if (w == "WM_CLOSE") ::PostMessageW(edit, WM_CLOSE, 0, 0);
        });
        ASSERT_EQ(dialog->Clocks().Count(), 1u) << way;
        const stTimeItem& item = dialog->Clocks().Items()[0];
        EXPECT_EQ(item.strHour, L"21") << way;
        EXPECT_EQ(item.strContent, L"打怪") << way;
    }
}

TEST_F(ClockDialogs, EditModeLabelsTheButtonAndOkChangesTheChosenReminder) {
    // The stored order is "a" at index 0 and "b" at index 1, the reverse of the rows on the
    // screen.
    Start({Reminder(L"a", L"08", L"00"), Reminder(L"b", L"09", L"00")});
    // The first row is the newest reminder, "b".
    EditFirstRow([&](User& user, HWND edit) {
        ::UpdateWindow(edit);
        // The label "立即修改" differs from "立即添加" in its last two
        // characters: compare the label's strip with an add dialog's.
        m_labelPixels = LabelStrip(edit);
        Choose(user, edit, IDC_COMBO_MINUTE, L"59");
        Xdotool("mousemove " + At(edit, 150, 170) + " click 1");
    });
    // Saved before the add dialog's script overwrites the fixture's strip.
    std::vector<COLORREF> editLabel = m_labelPixels;
    AddByButton([&](User& user, HWND add) {
        ::UpdateWindow(add);
        m_labelPixels = LabelStrip(add);
        ::PostMessageW(add, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_NE(editLabel, m_labelPixels) << "different labels in the two modes";
    ASSERT_EQ(dialog->Clocks().Count(), 2u);
    // The other reminder keeps its minute: the change went to the chosen entry and not to the
    // first one stored.
    EXPECT_EQ(dialog->Clocks().Items()[0].strMinute, L"00");
    EXPECT_EQ(dialog->Clocks().Items()[1].strMinute, L"59");
    EXPECT_EQ(dialog->Clocks().Items()[1].strContent, L"b");
}

TEST_F(ClockDialogs, BadDefaultsStoreNothingUntilEveryBoxIsValid) {
    struct {
        const wchar_t *repeat, *hour, *minute;
        // The box whose stored value is not among its items. The other two values in the row are
        // valid, so the focus must go to this box and no other.
        UINT badBox;
        const wchar_t* fix;
    } cases[] = {
        {L"???", L"10", L"20", IDC_COMBO_REPEAT, L"每一天"},
        {L"只一次", L"7", L"20", IDC_COMBO_HOUR, L"07"},
        {L"只一次", L"10", L"75", IDC_COMBO_MINUTE, L"15"},
    };
    for (const auto& c : cases) {
        // Each case starts from a new main dialog and a new file, so the reminder stored by the
        // last case does not carry over.
        dialog.reset();
        ::DeleteFileW(folder / L"bin\\clock.ini");
        Start({Reminder(L"task", c.hour, c.minute, c.repeat)});
        std::string before = ReadBytes(folder / L"bin\\clock.ini");
        EditFirstRow([&](User& user, HWND edit) {
            HWND bad = ::GetDlgItem(edit, c.badBox);
            Xdotool("mousemove " + At(edit, 150, 170) + " click 1");
            user.Expect(WaitUntil([&] { return ::GetFocus() == bad || ::IsWindowVisible(edit); }), "");
            // The dialog stays and the bad box has the focus.
            GUITHREADINFO info = {sizeof info};
            ::GetGUIThreadInfo(::GetWindowThreadProcessId(edit, nullptr), &info);
            // GetFocus answers for the calling thread only, so the focus is asked for by the
            // thread that owns the dialog. It is read afresh on each try because the click takes
            // time to work through.
            user.Expect(WaitUntil(
                            [&] {
                                ::GetGUIThreadInfo(::GetWindowThreadProcessId(edit, nullptr), &info);
                                return info.hwndFocus == bad;
                            },
                            3000),
                        "the bad box takes the focus");
            user.Expect(::IsWindowVisible(edit) != FALSE, "the dialog stays");
            Choose(user, edit, c.badBox, c.fix);
            Xdotool("mousemove " + At(edit, 150, 170) + " click 1");
        });
        ASSERT_EQ(dialog->Clocks().Count(), 1u);
        const stTimeItem& item = dialog->Clocks().Items()[0];
        // Picks the field that belongs to the bad box. The pointer refers to the string inside the
        // stored item, which stays in place up to the check.
        const wchar_t* stored = c.badBox == IDC_COMBO_REPEAT ? item.strRepeat.GetString()
                                : c.badBox == IDC_COMBO_HOUR ? item.strHour.GetString()
                                                             : item.strMinute.GetString();
        EXPECT_STREQ(stored, c.fix);
        // The valid choice reached the file as well as the list in memory.
        EXPECT_NE(ReadBytes(folder / L"bin\\clock.ini"), before);
    }
}

TEST_F(ClockDialogs, ABadDefaultAloneChangesNothing) {
    // The hour items have two digits, so "7" matches none of them although "07" would.
    Start({Reminder(L"task", L"7", L"20")});
    std::string before = ReadBytes(folder / L"bin\\clock.ini");
    EditFirstRow([&](User& user, HWND edit) {
        Xdotool("mousemove " + At(edit, 150, 170) + " click 1");
        ::SendMessageW(edit, WM_NULL, 0, 0);
        user.Expect(::IsWindowVisible(edit) != FALSE, "OK with a bad value keeps the dialog");
        Xdotool(KeyboardTo(edit) + "key Return");
        ::SendMessageW(edit, WM_NULL, 0, 0);
        user.Expect(::IsWindowVisible(edit) != FALSE, "so does Enter");
        ::PostMessageW(edit, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dialog->Clocks().Items()[0].strHour, L"7");
    // The refused OK and Enter must leave the file as it was, byte for byte.
    EXPECT_EQ(ReadBytes(folder / L"bin\\clock.ini"), before);
}

TEST_F(ClockDialogs, ATwoLineTaskIsStoredOnOneLine) {
    Start({});
    AddByButton([&](User& user, HWND add) {
        ::SendMessageW(::GetDlgItem(add, IDC_TASK_EDIT), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(L"first\r\nsecond"));
        Xdotool("mousemove " + At(add, 150, 170) + " click 1");
    });
    ASSERT_EQ(dialog->Clocks().Count(), 1u);
    // The carriage return and the line feed each become a space, which gives two spaces between
    // the words.
    EXPECT_EQ(dialog->Clocks().Items()[0].strContent, L"first  second");
    ASSERT_EQ(FileItems().size(), 1u);
    EXPECT_EQ(FileItems()[0].strContent, L"first  second");
}

TEST_F(ClockDialogs, GdiObjectsStayFlatOverRepeatedOpenOkAndCancel) {
    Start({});
    // The objects each dialog made: its scroll-bar skin and the task box's
    // font, noted while it is open; each must be gone after OK and after
    // cancel alike.
    std::vector<HGDIOBJ> made;
    // Has to run while the dialog is open, because the handles are asked from its live object and
    // task box.
    auto note = [&made](HWND add) {
        auto* dialog = dynamic_cast<CAddClock*>(CWnd::FromHandlePermanent(add));
        if (!dialog) return;
        made.push_back(dialog->ComboBitmap());
        made.push_back(reinterpret_cast<HGDIOBJ>(::SendMessageW(dialog->TaskBox(), WM_GETFONT, 0, 0)));
    };
    auto objects = [] { return ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS); };
    // One round first: caches of the system and GDI+ fill once.
    AddByButton([](User&, HWND add) { ::PostMessageW(add, WM_COMMAND, IDCANCEL, 0); });
    // The baseline is taken after the first round, so that the one-time caches are not counted as
    // growth.
    DWORD start = objects();
    for (int round = 0; round < 3; ++round) {
        AddByButton([&](User&, HWND add) {
            note(add);
            Xdotool("mousemove " + At(add, 150, 170) + " click 1");
        });
        AddByButton([&](User&, HWND add) {
            note(add);
            ::PostMessageW(add, WM_COMMAND, IDCANCEL, 0);
        });
    }
    EXPECT_EQ(dialog->Clocks().Count(), 3u);
    // Three rounds of two dialogs with two objects each make 12. A smaller number means that
    // note() did not find a dialog, and the loop below would then check too little.
    ASSERT_EQ(made.size(), 12u);
    for (size_t i = 0; i < made.size(); ++i) {
        // A null handle would pass the next check too, since GetObjectType gives 0 for anything
        // that is not a live object.
        EXPECT_NE(made[i], nullptr) << i;
        EXPECT_EQ(::GetObjectType(made[i]), 0u) << "object " << i << " still exists";
    }
    // Where the system counts GDI objects (Windows; Wine answers 0), the
    // count stays flat too.
    if (start != 0) {
        EXPECT_LE(objects(), start + 2);
    }
}

// While the edit dialog or the delete box is open, the due check deletes
// another reminder: the chosen one is still the one changed or removed.
TEST_F(ClockDialogs, TheDueCheckInsideTheRealEditDialogLeavesTheChoiceIntact) {
    Start({Reminder(L"first", L"08", L"30"), Reminder(L"second", L"10", L"00"),
           Reminder(L"third", L"11", L"00")});
    // At 08:30 "first" falls due. The timer message is posted and not sent, so it is handled once
    // messages are pumped again, inside the modal loop of the dialog about to open.
    beforeDialog = [this] {
        now = At(8, 30);
        dialog->PostMessage(WM_TIMER, IDT_DUE_CHECK);
    };
    EditFirstRow([&](User& user, HWND edit) {
        // The edit must come after the deletion; otherwise the test would not show that the choice
        // survives it.
        user.Expect(WaitUntil([&] { return dialog->Clocks().Count() == 2; }), "the due check ran");
        ::SendMessageW(::GetDlgItem(edit, IDC_TASK_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"edited"));
        Xdotool("mousemove " + At(edit, 150, 170) + " click 1");
    });
    const std::vector<stTimeItem>& items = dialog->Clocks().Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].strContent, L"second");
    // The chosen reminder, "third", stood at index 2 and moves to index 1 when "first" goes. An
    // index remembered from before the dialog would point past the end of the two that remain.
    EXPECT_EQ(items[1].strContent, L"edited");
    EXPECT_EQ(items[1].strHour, L"11");
    ASSERT_EQ(FileItems().size(), 2u);
    EXPECT_EQ(FileItems()[1].strContent, L"edited");
}

TEST_F(ClockDialogs, TheDueCheckInsideTheRealDeleteBoxLeavesTheChoiceIntact) {
    Start({Reminder(L"first", L"08", L"30"), Reminder(L"second", L"10", L"00"),
           Reminder(L"third", L"11", L"00")});
    beforeDialog = [this] {
        // Makes "first" due while the box is open, as in the edit test above.
        now = At(8, 30);
        dialog->PostMessage(WM_TIMER, IDT_DUE_CHECK);
    };
    DeleteFirstRow([&](User& user, HWND box) {
        user.Expect(WaitUntil([&] { return dialog->Clocks().Count() == 2; }), "the due check ran");
        Xdotool("mousemove " + At(box, 95, 140) + " click 1");
    });
    const std::vector<stTimeItem>& items = dialog->Clocks().Items();
    ASSERT_EQ(items.size(), 1u);
    // "first" went through the due check and "third" through the box, so "second" alone is left.
    EXPECT_EQ(items[0].strContent, L"second");
    ASSERT_EQ(FileItems().size(), 1u);
}

TEST_F(ClockDialogs, DeleteBoxPlacementHoverAndPictures) {
    Start({Reminder(L"keep", L"08", L"30")});
    RECT main = WindowRect(*dialog);
    DeleteFirstRow([&](User& user, HWND box) {
        CDelMsg* del = dynamic_cast<CDelMsg*>(CWnd::FromHandlePermanent(box));
        RECT rect = WindowRect(box);
        user.Expect(rect.left == main.left && rect.top == main.top + 100, "at (X, Y + 100)");
        user.Expect(!::IsWindowEnabled(*dialog), "main dialog disabled");
        // The click that opened the box may have left the pointer where "确定" now stands.
        Xdotool("mousemove " + At(box, 150, 90));
        // Row 0 is a button's normal look and row 1 its hover look, so this waits for the hover
        // left by the opening click to clear.
        user.Expect(WaitUntil([&] { return del->ButtonRow(CDelMsg::kOkButton) == 0; }),
                    "pointer off the buttons");
        ::InvalidateRect(box, nullptr, FALSE);
        ::UpdateWindow(box);
        user.ExpectOnScreen(
            [&] { return ColourDistance(ScreenPixel(box, 63, 129), PngPixel(IDB_DEL_OK, 2, 2)) <= 24; },
            "确定 face");
        user.ExpectOnScreen(
            [&] { return ColourDistance(ScreenPixel(box, 161, 129), PngPixel(IDB_DEL_CANCEL, 2, 2)) <= 24; },
            "取消 face");
        user.ExpectOnScreen(
            [&] {
                // Compares the same inner point (29, 27) on both sides: the picture is drawn at
                // (54, 50) in the box, and its source begins 54 rows down in the image.
                return ColourDistance(ScreenPixel(box, 54 + 29, 50 + 27),
                                      PngPixel(IDB_ALARM_PICTURES, 29, 54 + 27)) <= 24;
            },
            "warning picture");
        // Over the close button, then straight to "确定", then to "取消".
        Xdotool("mousemove " + At(box, 284, 18));
        user.Expect(WaitUntil([&] { return del->ButtonRow(CDelMsg::kCloseButton) == 1; }), "close hover");
        Xdotool("mousemove " + At(box, 95, 140));
        user.Expect(WaitUntil([&] { return del->ButtonRow(CDelMsg::kOkButton) == 1; }), "确定 hover");
        Xdotool("mousemove " + At(box, 190, 140));
        // Both states are asked for together, since the hover must leave one button as well as
        // reach the other.
        user.Expect(WaitUntil([&] {
                        return del->ButtonRow(CDelMsg::kCancelButton) == 1 &&
                               del->ButtonRow(CDelMsg::kOkButton) == 0;
                    }),
                    "the hover moves to 取消");
        user.Expect(del->ButtonRow(CDelMsg::kCloseButton) == 1, "the close state is untouched");
        ::UpdateWindow(box);
        user.ExpectOnScreen(
            [&] {
                // The hover look lies 26 rows below the normal one in the picture, so the spot
                // read at (2, 2) before is now read at (2, 28).
                return ColourDistance(ScreenPixel(box, 161, 129), PngPixel(IDB_DEL_CANCEL, 2, 26 + 2)) <= 24;
            },
            "取消 in its hover look");
        // Press "确定", move off, release: nothing.
        Xdotool("mousemove " + At(box, 95, 140) + " mousedown 1 mousemove " + At(box, 150, 90) +
                " mouseup 1");
        ::SendMessageW(box, WM_NULL, 0, 0);
        user.Expect(::IsWindowVisible(box) != FALSE, "released off the button: still open");
        user.Expect(del->ButtonRow(CDelMsg::kOkButton) == 0, "all normal");
        ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dialog->Clocks().Count(), 1u);
}

TEST_F(ClockDialogs, DeleteBoxKeepsOrDeletesByEachWay) {
    struct {
        const char* way;
        // Whether this way of closing the box removes the reminder; it selects the set of checks
        // after the box has closed.
        bool deletes;
    } cases[] = {{"close", false}, {"取消", false}, {"Escape", false}, {"确定", true}, {"Enter", true}};
    for (const auto& c : cases) {
        dialog.reset();
        ::DeleteFileW(folder / L"bin\\clock.ini");
        Start({Reminder(L"one", L"08", L"30"), Reminder(L"two", L"09", L"30")});
        DeleteFirstRow([&](User&, HWND box) {
            std::string way = c.way;
            if (way == "close") Xdotool("mousemove " + At(box, 284, 18) + " click 1");
            if (way == "取消") Xdotool("mousemove " + At(box, 190, 140) + " click 1");
            if (way == "Escape") Xdotool(KeyboardTo(box) + "key Escape");
            if (way == "确定") Xdotool("mousemove " + At(box, 95, 140) + " click 1");
            if (way == "Enter") Xdotool(KeyboardTo(box) + "key Return");
        });
        std::vector<stTimeItem> file = FileItems();
        if (c.deletes) {
            ASSERT_EQ(dialog->Clocks().Count(), 1u) << c.way;
            // The first row is the newest reminder, "two", so that one is deleted and "one" stays.
            EXPECT_EQ(dialog->Clocks().Items()[0].strContent, L"one") << c.way;
            // The list on the screen has to follow the stored reminders, so its row count is
            // checked besides memory and file.
            EXPECT_EQ(dialog->List().GetRowCount(), 1) << c.way;
            ASSERT_EQ(file.size(), 1u) << c.way;
            EXPECT_EQ(file[0].strContent, L"one") << c.way;
        } else {
            EXPECT_EQ(dialog->Clocks().Count(), 2u) << c.way;
            EXPECT_EQ(dialog->List().GetRowCount(), 2) << c.way;
        }
        // The main dialog is disabled while the box is open and must take input again however the
        // box was closed.
        EXPECT_TRUE(::IsWindowEnabled(*dialog)) << c.way;
    }
}

}  // namespace
