#pragma once
// The modal dialog in which a reminder is entered or changed: task, repeat
// rule, hour and minute, on a skinned 320 x 210 window over the main dialog.
// Values travel in and out through g_curClockItem. It draws its frame, close
// button, icon and OK button with the main dialog's images (g_pMainDlg).
//
// OK, and Enter like it, reads the entries and ends the dialog only when
// every box holds one of its own items; otherwise the dialog stays and the
// first bad box takes the focus. The dialog owns the scroll-bar skin of its
// combo boxes for its whole life and frees it after their windows.

#include "alarm/ClockStore.h"
#include "alarm/ComboBoxXP.h"
#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinButtonSet.h"

class CAddClock : public CDialog {
public:
    explicit CAddClock(CWnd* owner = nullptr);
    ~CAddClock() override;

    // Before the modal run: the values to show, the main dialog's screen
    // rectangle and whether a reminder is added (true) or changed.
    void SetClockItem(const stTimeItem& item, const RECT& rcParent, bool addMode);
    // The entries into g_curClockItem; false (nothing stored) when a box
    // holds a text that is none of its items.
    bool ReadInput();

    CComboBoxXP& RepeatBox() { return m_comboRepeat; }
    CComboBoxXP& HourBox() { return m_comboHour; }
    CComboBoxXP& MinuteBox() { return m_comboMinute; }
    HWND TaskBox() const { return m_edit; }
    HBITMAP ComboBitmap() const { return m_hComboBitmap; }
    RECT OkRect() const { return m_buttons.Rect(kOkButton); }
    RECT CloseRect() const { return m_buttons.Rect(kCloseButton); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    enum { kCloseButton = 1, kOkButton = 2 };
    // Each lights on its own.
    static constexpr SkinButton kButtons[] = {
        {kCloseButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitAlone}},
        {kOkButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitAlone}},
    };

    void DoDataExchange();
    void InitLayout();
    void PlaceComboBoxes();
    void FillBox(CComboBoxXP& box, int kind, const CString& value, const std::vector<CString>& items);
    void OnPaint();
    void Apply(const SkinButtonOutcome& outcome);
    bool AnyListDropped() const;

    int m_nWidth = 320;
    int m_nHeight = 210;
    RECT m_rcParent = {};
    RECT m_rcEdit = {85, 65, 280, 83};
    CSkinButtonSet m_buttons;
    SkinFont m_font;
    UniqueFont m_editFont;
    // The skin of the combo boxes' bars: freed after their windows, which
    // the destructor takes down first.
    UniqueBitmap m_comboBitmap;
    HBITMAP m_hComboBitmap = nullptr;
    ImagePtr m_pImgEditFrame;
    HWND m_edit = nullptr;
    bool m_bAddMode = true;
    CComboBoxXP m_comboRepeat;
    CComboBoxXP m_comboHour;
    CComboBoxXP m_comboMinute;
};

extern const wchar_t kAddClockTitle[];   // "添加闹钟"
extern const wchar_t kAddNowLabel[];     // "立即添加"
extern const wchar_t kChangeNowLabel[];  // "立即修改"
