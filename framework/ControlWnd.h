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

class CControlWnd : public CWnd {
public:
    // Creates the control as a child with the given id and binds it.
    BOOL CreateControl(const wchar_t* className, DWORD style, DWORD exStyle, const RECT& rect, HWND parent,
                       UINT id);
    // Binds an existing control of this thread; false when it is already
    // bound or is no window.
    BOOL SubclassWindow(HWND hwnd);

protected:
    // Reflected notifications: return the parent's answer. Unhandled ones
    // answer 0, as a parent without a handler does.
    virtual LRESULT OnReflectedNotify(NMHDR* header);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// For a parent's WM_NOTIFY: when the sender is a bound control, it answers
// the notification; true then, with its answer in `result`.
bool ReflectNotifyToControl(LPARAM lParam, LRESULT& result);
