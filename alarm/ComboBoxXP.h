#pragma once
// A drop-down list that draws itself: a white face with a thin blue-green
// border, the chosen text with the hour or minute suffix and a drop arrow
// from a bitmap; items 21 pixels high; and the drop-down list box wrapped in
// the skinned scroll bars (CSkinScrollWnd) the first time it paints, the
// wrapper's frame then shown and hidden with the list. Bound to a template
// control; the dialog reflects WM_COMMAND, WM_DRAWITEM and WM_MEASUREITEM to
// it. The skin bitmap belongs to the dialog and must outlive the list box.

#include "framework/ControlWnd.h"
#include "framework/Handles.h"

constexpr int kComboItemHeight = 21;
// COLORREF values (0x00BBGGRR).
constexpr COLORREF kComboHiBk = RGB(130, 214, 255);
constexpr COLORREF kComboBorder = RGB(0, 158, 184);
extern const wchar_t kSuffixHour[];    // "时"
extern const wchar_t kSuffixMinute[];  // "分"

enum ComboKind { kComboRepeat = 0, kComboHour = 1, kComboMinute = 2 };

class CComboBoxXP : public CControlWnd {
public:
    ~CComboBoxXP() override;

    // Stores the skin, the kind and the text shown while nothing is
    // selected, then drops the list and closes it at once, so that it is
    // created, painted and thereby wrapped before the user first opens it.
    void SetComboInfo(HBITMAP skin, int kind, const CString& defaultText);
    // The selected item's text, or the default text; never the suffix.
    CString GetTextOrDefault() const;
    // The face's text: the text or default with the kind's suffix.
    CString GetFaceText() const;
    virtual void DrawComboFace(HDC dc);

    HWND ListBox() const { return m_hListBox; }
    // The wrapper's frame around the drop-down list, once wrapped.
    HWND ListFrame() const;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnReflectedCommand(UINT code) override;
    bool OnReflectedDrawItem(DRAWITEMSTRUCT* item) override;
    bool OnReflectedMeasureItem(MEASUREITEMSTRUCT* item) override;

private:
    void CreateFontIfNone();
    void OnPaint();
    void OnCtlColorListBox(HWND listBox);
    void OnDropDown();
    void OnCloseUp();
    void DrawListItems();

    HWND m_hListBox = nullptr;
    HBITMAP m_hSkinBitmap = nullptr;
    // The drop-down list box's handle, set directly: it is not bound.
    HWND m_listBox = nullptr;
    COLORREF m_clrFocusBk = RGB(255, 255, 255);
    COLORREF m_clrHiText = RGB(0, 0, 0);
    COLORREF m_clrHiBk = kComboHiBk;
    COLORREF m_clrBk = RGB(255, 255, 255);
    COLORREF m_clrText = RGB(0, 0, 0);
    UniqueFont m_font;
    int m_nKind = kComboRepeat;
    CString m_strDefault;
};

// Passes every message of a wrapped drop-down list on unchanged.
LRESULT CALLBACK ComboListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
extern WNDPROC g_pfnComboListProc;
