#pragma once
// A window of a system control class (list view, edit, ...) bound to one of
// our objects, as a framework window is: its messages run through the
// object's WindowProc, and Default() hands them to the control's own
// procedure. The parent reflects the control's WM_NOTIFY to it
// (ReflectNotifyToControl), so a control keeps its drawing and click rules
// to itself instead of spreading them over every dialog that holds one.

#include "framework/Wnd.h"

// The message a bound control receives for a notification it sent to its
// parent: lParam is the NMHDR, the result goes back as the parent's answer.
constexpr UINT WM_REFLECTED_NOTIFY = 0xBC00 + WM_NOTIFY;
// Likewise for a control's WM_COMMAND notification (wParam and lParam as the
// parent got them), WM_DRAWITEM (lParam the DRAWITEMSTRUCT) and
// WM_MEASUREITEM (lParam the MEASUREITEMSTRUCT): the result is nonzero when
// the control handled it.
constexpr UINT WM_REFLECTED_COMMAND = 0xBC00 + WM_COMMAND;
constexpr UINT WM_REFLECTED_DRAWITEM = 0xBC00 + WM_DRAWITEM;
constexpr UINT WM_REFLECTED_MEASUREITEM = 0xBC00 + WM_MEASUREITEM;

class CControlWnd : public CWnd {
public:
    // Creates the control as a child with the given id and binds it.
    BOOL CreateControl(const wchar_t* className, DWORD style, DWORD exStyle, const RECT& rect, HWND parent,
                       UINT id);
    // Binds an existing control of this thread; false when it is already
    // bound or is no window.
    BOOL SubclassWindow(HWND hwnd);
    // Binds the parent's child with this id (a control from a dialog template).
    BOOL SubclassDlgItem(UINT id, HWND parent);

protected:
    // Reflected notifications: return the parent's answer. Unhandled ones
    // answer 0, as a parent without a handler does.
    virtual LRESULT OnReflectedNotify(NMHDR* header);
    // Reflected WM_COMMAND notifications, owner drawing and measuring: true
    // when handled, else the parent handles them as without a bound control.
    virtual bool OnReflectedCommand(UINT code) { return false; }
    virtual bool OnReflectedDrawItem(DRAWITEMSTRUCT* item) { return false; }
    virtual bool OnReflectedMeasureItem(MEASUREITEMSTRUCT* item) { return false; }
    // Runs once the window is bound, before its messages reach the object.
    virtual void PreSubclassWindow() {}

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// For a parent's WM_NOTIFY: when the sender is a bound control, it answers
// the notification; true then, with its answer in `result`.
bool ReflectNotifyToControl(LPARAM lParam, LRESULT& result);

// For a parent's WM_COMMAND, WM_DRAWITEM and WM_MEASUREITEM: true when a
// bound control took it (a WM_MEASUREITEM that comes during the dialog's
// creation finds no bound control yet: the parent answers it).
bool ReflectCommandToControl(WPARAM wParam, LPARAM lParam);
bool ReflectDrawItemToControl(LPARAM lParam);
bool ReflectMeasureItemToControl(HWND parent, LPARAM lParam);
