#pragma once
// The alarm clock's main dialog: skinned, 300 x 400, run modally for the
// whole life of the program. It owns the reminders and their file, the open
// pop-ups, the skin images every window of the program draws with, the tray
// icon and the 30-second due check. Its close button only hides it; the
// tray menu's "退出" ends the program.

#include <functional>
#include <vector>

#include "alarm/AlarmSeams.h"
#include "alarm/ClockBook.h"
#include "alarm/ClockFile.h"
#include "alarm/ClockList.h"
#include "alarm/DueCheck.h"
#include "framework/AfterEvent.h"
#include "framework/Dialog.h"
#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinButtonSet.h"

class CTipMsg;

struct AlarmSkinImages {
    ImagePtr empty;     // 130
    ImagePtr frame;     // 139
    ImagePtr emptyPic;  // 134
    ImagePtr close;     // 135
    ImagePtr icon;      // 137
    ImagePtr button;    // 132
    ImagePtr clock;     // 138
    void Load();
};

// The alarm clock's name as its windows show it.
constexpr wchar_t kVelalarmTitle[] = L"nusk闹钟";
// The property that marks the main dialog's window, by which a second start finds it.
constexpr wchar_t kVelalarmWindowProperty[] = L"Velalarm";
constexpr UINT WM_TRAYNOTIFY = 0x464;
// A work asked for through RunAfterEvent is due (no parameters).
constexpr UINT WM_RUN_AFTER_EVENT = WM_APP + 1;
constexpr UINT_PTR IDT_DUE_CHECK = 1;
constexpr UINT kDueCheckPeriodMs = 30000;

class CVelalarmDlg : public CDialog, public IClockListOwner {
public:
    // appDir: the program folder with a trailing backslash.
    CVelalarmDlg(AlarmSeams seams, const CString& appDir);
    ~CVelalarmDlg() override;

    const AlarmSkinImages& Skin() const { return m_skin; }
    const AlarmSeams& Seams() const { return m_seams; }
    const CClockBook& Clocks() const { return m_clocks; }
    const std::vector<CTipMsg*>& Tips() const { return m_tips; }
    CClockList& List() { return m_list; }

    // The operations of the buttons and the list. Each finds its reminder by
    // key after the modal dialog returns, or changes nothing when it is gone.
    void AddClock(const stTimeItem& item);
    // False when the edit was cancelled or the reminder went meanwhile.
    bool EditClock(unsigned key, stTimeItem& out) override;
    void ConfirmDeleteClock(unsigned key, bool ask) override;
    void DeleteClock(unsigned key);
    // One due check now, as the timer runs it.
    void CheckDue();
    // Called by a pop-up when it closes.
    void RemoveTip(CTipMsg* tip);
    // The tray menu's exit command.
    void OnTrayExit();
    // Does work on this dialog once the message being handled now has
    // returned: for a handler whose work may open a box (the shell's own
    // box behind a start), in whose loop the handler's own window can be
    // closed and freed. Works run in the order they were asked for.
    void RunAfterEvent(std::function<void()> work);
    // A pop-up's "打开大厅": hides this dialog and starts the client.
    void OpenLobby();

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Enter and Escape would end the program without its exit path.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnPaint();
    void OnClose();
    LRESULT OnTrayNotify(LPARAM lParam);
    void SetTrayIcon(DWORD message);
    void Apply(const SkinButtonOutcome& outcome);
    void FireReminder(const stTimeItem& item);
    // Saves, or leaves m_bSavePending set to try again at the next due check,
    // change and exit.
    void Save();
    // A file that could not be read at start: read it now, and its reminders
    // go before this run's. Nothing while it is still unreadable.
    void ReadUnreadFile();
    // After a deletion: every row anew (ids renumbered), the list shown
    // exactly when there are reminders, the file saved.
    void RowsChanged();
    void ShowListForClocks();

    AlarmSeams m_seams;
    CString m_strAppDir;
    HICON m_hIcon = nullptr;
    int m_nWidth = 300;
    int m_nHeight = 400;
    RECT m_rcList = {1, 32, 298, 320};
    RECT m_rcEmptyPic = {100, 151, 193, 244};
    CClockList m_list;
    CSkinButtonSet m_buttons;
    AlarmSkinImages m_skin;
    SkinFont m_font;
    CClockBook m_clocks;
    CClockFile m_file;
    bool m_bSavePending = false;
    DailyFireLog m_dailyLog;
    std::vector<CTipMsg*> m_tips;
    AfterEventQueue m_afterEvent;
    unsigned m_nSoundCount = 0;
    bool m_bExit = false;
    bool m_bTrayAdded = false;
};

// The main dialog, for the program's other windows; set during its set-up.
extern CVelalarmDlg* g_pMainDlg;
