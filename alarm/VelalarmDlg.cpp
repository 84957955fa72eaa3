/*
 * Runs the alarm clock's main window, from loading the reminders to the final save on exit. The
 * due-check timer leads to CheckDue, which drops finished reminders from m_clocks and opens a
 * pop-up for each fired one. Changes by the user go through a modal dialog that exchanges its data
 * in g_curClockItem, then into m_clocks, the file and the list control, in that order. The timer
 * keeps running inside those modal loops, so code that continues after one looks its reminder up
 * again by key. Closing only hides the window until OnTrayExit has set m_bExit.
 */
#include "alarm/VelalarmDlg.h"

#include <shellapi.h>

#include <memory>
#include <utility>

#include "alarm/ClockSound.h"
#include "alarm/TipMsg.h"
#include "alarm/TipPlacement.h"
#include "alarm/resource.h"
#include "framework/ControlWnd.h"
#include "framework/skin/BufferedPaint.h"
#include "framework/skin/SkinFrame.h"
#include "framework/skin/SkinWindow.h"
#include "shell/common/ProgramFolder.h"

CVelalarmDlg* g_pMainDlg = nullptr;

namespace {
enum { kCloseButton = 1, kAddButton = 2 };
// The two light in turn.
constexpr SkinButton kButtons[] = {
    {kCloseButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn}},
    {kAddButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn}},
};
}  // namespace

void AlarmSkinImages::Load() {
    LoadPngResource(IDB_EMPTY_BACKGROUND, empty);
    LoadPngResource(IDB_WINDOW_FRAME, frame);
    LoadPngResource(IDB_CLOSE_BUTTON, close);
    LoadPngResource(IDB_EMPTY_PICTURE, emptyPic);
    LoadPngResource(IDB_TITLE_ICON, icon);
    LoadPngResource(IDB_WIDE_BUTTON, button);
    LoadPngResource(IDB_ALARM_PICTURES, clock);
}

CVelalarmDlg::CVelalarmDlg(AlarmSeams seams, const CString& appDir)
    : CDialog(IDD_VELALARM_DIALOG),
      m_seams(std::move(seams)),
      m_strAppDir(appDir),
      m_file(BinFilePath(appDir, kClockIniName)) {
    m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_VELALARM));
    m_buttons = CSkinButtonSet(kButtons);
    // The size members have their default values by now, so with a width of 300 this spans x 276
    // to 292: 16 pixels, the size OnPaint passes when drawing it.
    m_buttons.SetRect(kCloseButton, RECT{m_nWidth - 24, 10, m_nWidth - 8, 26});
    m_buttons.SetRect(kAddButton, RECT{109, 343, 198, 369});
}

CVelalarmDlg::~CVelalarmDlg() {
    // Only the instance that is registered clears the pointer; destroying another one leaves it
    // alone.
    if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

BOOL CVelalarmDlg::OnInitDialog() {
    ::SetPropW(m_hWnd, kVelalarmWindowProperty, reinterpret_cast<HANDLE>(1));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowText(kVelalarmTitle);
    // Images and reminders are loaded before the list is created, because the list is handed the
    // clock picture and then filled from m_clocks.
    m_skin.Load();
    m_clocks.Assign(m_file.Load());
    HRGN region = ::CreateRoundRectRgn(0, 0, m_nWidth + 1, m_nHeight + 1, 4, 4);
    // Windows owns the region once the call succeeds, so it is deleted here only on failure.
    if (!::SetWindowRgn(m_hWnd, region, FALSE)) ::DeleteObject(region);
    // Centred on the primary screen: 1920 x 1080 gives x = 810 and y = 340.
    int x = (::GetSystemMetrics(SM_CXSCREEN) - m_nWidth) / 2;
    int y = (::GetSystemMetrics(SM_CYSCREEN) - m_nHeight) / 2;
    SetWindowPos(HWND_TOP, x, y, m_nWidth, m_nHeight, 0);
    g_pMainDlg = this;
    m_font.family = std::make_unique<Gdiplus::FontFamily>(kFaceSimSun);
    m_font.font = std::make_unique<Gdiplus::Font>(m_font.family.get(), 11.0f, Gdiplus::FontStyleRegular,
                                                  Gdiplus::UnitPoint);
    // Without a list window the dialog still runs; later uses of the list test for its window
    // first.
    if (m_list.Create(m_rcList, m_hWnd, IDC_CLOCK_LIST, this, m_skin.clock.get())) {
        m_list.SetClockRows(m_clocks.Items());
        ShowListForClocks();
    }
    // The first tick comes a full period after this call, not at once.
    SetTimer(IDT_DUE_CHECK, kDueCheckPeriodMs);
    SetTrayIcon(NIM_ADD);
    return TRUE;
}

LRESULT CVelalarmDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return 0;
        // Claims the background as erased, since OnPaint covers it from a buffer; erasing first
        // would flicker.
        case WM_ERASEBKGND:
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(m_hIcon);
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_MOUSEMOVE:
            Apply(m_buttons.MouseMove(PointFromLParam(lParam)));
            return Default();
        case WM_LBUTTONDOWN: {
            POINT point = PointFromLParam(lParam);
            if (m_buttons.HitTest(point)) {
                Apply(m_buttons.ButtonDown(point));
            } else {
                // With no title bar to grab, a press anywhere outside the buttons moves the
                // window.
                StartCaptionDrag(m_hWnd);
            }
            return Default();
        }
        case WM_LBUTTONUP: {
            SkinButtonOutcome outcome = m_buttons.ButtonUp(PointFromLParam(lParam));
            // The repaint is requested before the action, because both actions below run to their
            // end inside this handler and the add dialog has its own message loop.
            Apply(outcome);
            if (outcome.action == kCloseButton) SendMessage(WM_CLOSE);
            if (outcome.action == kAddButton) {
                // The add dialog opens with the current time and a single, non-repeating alarm as
                // its starting values.
                stTimeItem item;
                item.strRepeat = kRepeatOnce;
                GetNowHourMinute(m_seams.clock, item.strHour, item.strMinute);
                AddClock(item);
            }
            return Default();
        }
        case WM_TIMER:
            if (wParam == IDT_DUE_CHECK) {
                CheckDue();
                return 0;
            }
            return Default();
        case WM_COMMAND:
            if (LOWORD(wParam) == ID_TRAY_EXIT) {
                OnTrayExit();
                return 0;
            }
            return CDialog::WindowProc(msg, wParam, lParam);
        case WM_TRAYNOTIFY:
            return OnTrayNotify(lParam);
        case WM_RUN_AFTER_EVENT:
            // One queued work is run per message, so works asked for together are handled in
            // separate turns of the message loop.
            m_afterEvent.RunNext();
            return 0;
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (ReflectNotifyToControl(lParam, result)) return result;
            return Default();
        }
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CVelalarmDlg::Apply(const SkinButtonOutcome& outcome) {
    for (const RECT& rect : outcome.repaint) ::InvalidateRect(m_hWnd, &rect, FALSE);
}

void CVelalarmDlg::OnPaint() {
    if (IsIconic()) {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT client;
        GetClientRect(&client);
        int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
        ::DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, m_hIcon);
        ::EndPaint(m_hWnd, &paint);
        return;
    }
    BufferedPaint paint(m_hWnd, m_nWidth, m_nHeight);
    if (!paint.IsValid()) return;
    Gdiplus::Graphics& graphics = paint.Graphics();
    DrawSkinFrame(graphics, m_skin.frame.get(), m_nWidth, m_nHeight);
    m_buttons.Draw(graphics, kCloseButton, m_skin.close.get(), 16);
    DrawImageScaled(graphics, m_skin.icon.get(), 14, 10, 16, 16);
    DrawSkinText(graphics, L"nuskVelalarm", m_font, 30, 10, 0xFFE0FFFF);
    // With reminders the content area is a plain fill behind the list; without any, it shows the
    // empty-state background and picture.
    if (!m_clocks.IsEmpty()) {
        Gdiplus::SolidBrush body{Gdiplus::Color(0xFFFAFAFA)};
        graphics.FillRectangle(&body, 2, 32, m_nWidth - 4, m_nHeight - 34);
    } else {
        DrawImagePart(graphics, m_skin.empty.get(), 2, 32, m_nWidth - 4, m_nHeight - 34, 0, 0, 298, 365);
        DrawImageScaled(graphics, m_skin.emptyPic.get(), m_rcEmptyPic.left, m_rcEmptyPic.top,
                        m_rcEmptyPic.right - m_rcEmptyPic.left, m_rcEmptyPic.bottom - m_rcEmptyPic.top);
    }
    // Drawn after the content area, which spans y 32 to 398 and would otherwise paint over this
    // button at y 343 to 369.
    m_buttons.Draw(graphics, kAddButton, m_skin.button.get(), 26);
    const RECT& add = m_buttons.Rect(kAddButton);
    DrawSkinText(graphics, L"添加闹钟", m_font, static_cast<float>(add.left + 13),
                 static_cast<float>(add.top + 6), 0xFFE0FFFF);
}

void CVelalarmDlg::OnClose() {
    // The close button and any other WM_CLOSE end here unless the tray menu's exit came first;
    // timer, tray icon and pop-ups carry on while the window is hidden.
    if (!m_bExit) {
        ShowWindow(SW_HIDE);
        return;
    }
    KillTimer(IDT_DUE_CHECK);
    SetTrayIcon(NIM_DELETE);
    // Each pop-up closes through its own path (sound, timer, list entry).
    std::vector<CTipMsg*> tips = m_tips;
    // The loop walks a copy because a closing pop-up calls RemoveTip, which erases from m_tips and
    // would invalidate the iteration.
    for (CTipMsg* tip : tips) {
        if (tip->IsWindow()) tip->SendMessage(WM_CLOSE);
    }
    m_tips.clear();
    // Works still waiting are dropped, as the window they would run on is about to go.
    m_afterEvent.Clear();
    if (m_bSavePending) Save();
    EndDialog(IDCANCEL);
}

void CVelalarmDlg::OnTrayExit() {
    // The flag must be set before the message is sent, since OnClose reads it to choose between
    // hiding and ending.
    m_bExit = true;
    SendMessage(WM_CLOSE);
}

void CVelalarmDlg::RunAfterEvent(std::function<void()> work) {
    m_afterEvent.Add(m_hWnd, WM_RUN_AFTER_EVENT, std::move(work));
}

void CVelalarmDlg::OpenLobby() {
    ShowWindow(SW_HIDE);
    // The program folder, as for the reminder file.
    const CString& folder = m_strAppDir;
    // The folder already ends in a backslash, so the name is simply appended. If no such program
    // exists, hiding the window is all that happens.
    CString client = folder + kClientProgram;
    DWORD attributes = ::GetFileAttributesW(client);
    // A folder of that name is no program to start.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        m_seams.shellOpen(client, CString(), folder, SW_SHOW);
}

void CVelalarmDlg::SetTrayIcon(DWORD message) {
    // Nothing to delete unless an add came before. The shell knows the icon by window and uID, so
    // both requests must fill in the same pair.
    if (message == NIM_DELETE && !m_bTrayAdded) return;
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = IDI_VELALARM;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYNOTIFY;
    data.hIcon = m_hIcon;
    lstrcpynW(data.szTip, L"Velalarm", ARRAYSIZE(data.szTip));
    ::Shell_NotifyIconW(message, &data);
    m_bTrayAdded = message == NIM_ADD;
}

LRESULT CVelalarmDlg::OnTrayNotify(LPARAM lParam) {
    // For this icon lParam carries the mouse message itself.
    if (lParam == WM_LBUTTONDBLCLK) {
        ShowWindow(IsIconic() ? SW_RESTORE : SW_SHOW);
        if (IsWindow()) ::SetForegroundWindow(m_hWnd);
    } else if (lParam == WM_RBUTTONDOWN) {
        // The window is brought to the foreground before the menu opens, otherwise a click
        // elsewhere would not dismiss it. The chosen command arrives in WindowProc as WM_COMMAND.
        HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU));
        if (!menu) return 0;
        POINT cursor;
        ::GetCursorPos(&cursor);
        ::SetForegroundWindow(m_hWnd);
        ::TrackPopupMenu(::GetSubMenu(menu, 0), 0, cursor.x, cursor.y, 0, m_hWnd, nullptr);
        ::DestroyMenu(menu);
    }
    return 0;
}

void CVelalarmDlg::Save() {
    // This run's list never replaces a file whose reminders it lacks.
    ReadUnreadFile();
    // A failed write only sets the flag; the changes stay in memory and CheckDue tries again.
    m_bSavePending = !m_file.Save(m_clocks.Items());
}

void CVelalarmDlg::ReadUnreadFile() {
    if (!m_file.Unread()) return;
    std::vector<stTimeItem> stored = m_file.Load();
    // Still unreadable or simply empty: either way there is nothing to merge.
    if (m_file.Unread() || stored.empty()) return;
    // Stored reminders shift this run's rows down, so callers of Save must not rely on row
    // positions from before it; they look up by key.
    m_clocks.Prepend(stored);
    if (m_list.IsWindow()) m_list.SetClockRows(m_clocks.Items());
    ShowListForClocks();
}

void CVelalarmDlg::ShowListForClocks() {
    if (!m_list.IsWindow()) return;
    bool wanted = !m_clocks.IsEmpty();
    // The style, not IsWindowVisible: during set-up the dialog is not shown yet.
    bool shown = (::GetWindowLongW(m_list, GWL_STYLE) & WS_VISIBLE) != 0;
    // Acts only when the list turns empty or stops being empty, so adding a second reminder does
    // not repaint the whole dialog.
    if (shown == wanted) return;
    m_list.ShowWindow(wanted ? SW_SHOW : SW_HIDE);
    // The content area switches between the list's fill and the empty state.
    Invalidate(TRUE);
}

void CVelalarmDlg::RowsChanged() {
    // Saved first, as the save may bring in stored reminders that the rows set next have to
    // include.
    Save();
    if (m_list.IsWindow()) m_list.SetClockRows(m_clocks.Items());
    ShowListForClocks();
    if (m_list.IsWindowVisible()) m_list.UpdateWindow();
}

void CVelalarmDlg::AddClock(const stTimeItem& item) {
    // The dialog reads its starting values from this global and leaves the result there, so it is
    // set before the call and read only after IDOK.
    g_curClockItem = item;
    RECT rect;
    GetWindowRect(&rect);
    if (m_seams.runClockDialog(ClockDialogKind::kAdd, m_hWnd, rect) != IDOK) return;
    unsigned key = m_clocks.Add(g_curClockItem);
    Save();
    ShowListForClocks();
    // A file read only by the save has brought every row already.
    if (m_list.IsWindow() && m_list.FindRow(key) < 0) m_list.InsertClockRow(*m_clocks.Find(key));
}

bool CVelalarmDlg::EditClock(unsigned key, stTimeItem& out) {
    const stTimeItem* before = m_clocks.Find(key);
    if (!before) return false;
    // Copied before the dialog opens: a due check during its loop can change the book, so the
    // pointer is not used afterwards. On a cancelled edit the caller is left with these old
    // values.
    out = *before;
    g_curClockItem = *before;
    RECT rect;
    GetWindowRect(&rect);
    if (m_seams.runClockDialog(ClockDialogKind::kEdit, m_hWnd, rect) != IDOK) return false;
    // The due check may have deleted it while the dialog was open.
    if (!m_clocks.Replace(key, g_curClockItem)) return false;
    Save();
    // After the save: a file read only then renumbers the ids.
    out = *m_clocks.Find(key);
    if (m_list.IsWindow()) m_list.UpdateClockRow(out);
    return true;
}

void CVelalarmDlg::ConfirmDeleteClock(unsigned key, bool ask) {
    if (ask) {
        RECT rect;
        GetWindowRect(&rect);
        if (m_seams.runClockDialog(ClockDialogKind::kDelete, m_hWnd, rect) != IDOK) return;
    }
    DeleteClock(key);
}

void CVelalarmDlg::DeleteClock(unsigned key) {
    if (!m_clocks.Remove(key)) return;
    RowsChanged();
}

void CVelalarmDlg::CheckDue() {
    // The file's reminders are due as well once another program lets go of
    // it; a change that could not be saved is saved then.
    ReadUnreadFile();
    if (m_bSavePending) Save();
    if (m_clocks.IsEmpty()) return;
    DueCheckResult result = CheckDueReminders(m_clocks.Items(), m_seams.clock(), m_dailyLog);
    bool removed = false;
    // Remove stands on the left so that it runs for every key; with the operands swapped, the
    // first success would short-circuit the rest.
    for (unsigned key : result.removed) removed = m_clocks.Remove(key) || removed;
    if (removed) RowsChanged();
    // Fired from the result rather than the book, where a fired reminder may no longer exist.
    for (const stTimeItem& item : result.fired) FireReminder(item);
}

void CVelalarmDlg::FireReminder(const stTimeItem& item) {
    // Slots freed by closed pop-ups are reused: with 0 and 2 held, the new one takes 1.
    std::vector<int> held;
    for (CTipMsg* tip : m_tips) held.push_back(tip->Slot());
    CString alias;
    // The counter gives every sound its own alias, so pop-ups open at the same time do not address
    // each other's.
    alias.Format(L"velalarm_%u", ++m_nSoundCount);
    auto sound = std::make_unique<CClockSound>(m_seams.sendMci, alias);
    // Ownership moves to the pop-up on the next line; this plain pointer is kept just to start
    // playing once the window shows.
    CClockSound* playing = sound.get();
    auto* tip = new CTipMsg(item.strContent, this, ChooseTipSlot(held), std::move(sound));
    if (!tip->Create(IDD_TIP_MSG, this)) {
        delete tip;
        return;
    }
    // The vector does not own the pop-up, which deletes itself, so RemoveTip must take the entry
    // out before that.
    m_tips.push_back(tip);
    tip->ShowWindow(SW_SHOW);
    playing->Play(m_seams.tempFolder());
}

// A pop-up that is not in the list is ignored. Returning right after the erase avoids using the
// invalidated iterator.
void CVelalarmDlg::RemoveTip(CTipMsg* tip) {
    for (auto it = m_tips.begin(); it != m_tips.end(); ++it) {
        if (*it == tip) {
            m_tips.erase(it);
            return;
        }
    }
}
