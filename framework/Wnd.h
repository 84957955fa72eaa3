#pragma once
// Thin window base. The object is bound to its window at WM_NCCREATE (from
// the create parameter) and unbound after WM_NCDESTROY; messages that arrive
// before the binding (WM_GETMINMAXINFO comes first) get default processing.
// A derived class handles messages by overriding WindowProc with one short
// handler per message and passing the rest to Default().

#include <windows.h>

#include "framework/CString.h"

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    // The object bound to a window of this process, or null for any other window.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Registers (once per distinct set of values) a window class whose
    // procedure dispatches to CWnd objects; returns its name.
    static CString RegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                    HICON icon = nullptr);

    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x,
                  int y, int width, int height, HWND parent, HMENU menuOrId = nullptr);
    virtual BOOL DestroyWindow();

    // Called by the message pump for messages aimed at this window or one of
    // its children; TRUE consumes the message.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Thin wrappers kept for readability of the window code.
    BOOL ShowWindow(int command) const { return ::ShowWindow(m_hWnd, command); }
    void UpdateWindow() const { ::UpdateWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    void Invalidate(BOOL erase = FALSE) const { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void SetWindowText(const wchar_t* text) const { ::SetWindowTextW(m_hWnd, text); }
    CString GetWindowText() const;
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) const {
        return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
    }
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) const {
        return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs) const { return ::SetTimer(m_hWnd, id, elapseMs, nullptr); }
    BOOL KillTimer(UINT_PTR id) const { return ::KillTimer(m_hWnd, id); }
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, msg, wParam, lParam);
    }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, msg, wParam, lParam);
    }
    // Centres the window over its owner (or over the work area without one).
    void CenterWindow(HWND alternateOwner = nullptr) const;

protected:
    // The message handler. Unhandled messages go to Default().
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs after WM_NCDESTROY, when the object is unbound. Classes whose
    // objects belong to their window override it with `delete this`.
    virtual void PostNcDestroy() {}

    void Attach(HWND hwnd);
    void Detach();

    // Message being handled, for Default().
    struct CurrentMessage {
        UINT msg = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_current;

    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs one message through the object, keeping m_current right across
    // nested messages and handling the unbinding at WM_NCDESTROY. `where`
    // labels what the exception guard reports.
    // objectGone (when given) says whether the window was destroyed inside
    // the handler, after which the object may be deleted: the caller must
    // not touch it then.
    static LRESULT DispatchToObject(CWnd* wnd, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                    const char* where = "window procedure", bool* objectGone = nullptr);

    // The messages being handled, innermost first: a window destroyed (and
    // its object deleted) inside one of them tells the outer ones to leave
    // the object alone.
    struct DispatchFrame {
        bool objectGone = false;
        DispatchFrame* outer = nullptr;
    };
    DispatchFrame* m_dispatchFrames = nullptr;

    friend class CDialog;
};
