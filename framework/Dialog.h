#pragma once
// Dialogs from .rc templates, modal and modeless. A modal dialog is created
// modeless with its owner disabled and runs its own message loop through the
// application's pump, so the pre-translate chain (and with it the main
// window's key rules) stays in force while it is open.

#include "framework/Wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally; returns the code given to EndDialog
    // (IDOK, IDCANCEL, ...) or -1 when the dialog could not be created or
    // there is no application object to pump its messages.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless; it shows itself when its template says so.
    virtual BOOL Create(UINT templateId = 0, CWnd* parent = nullptr);
    void EndDialog(INT_PTR result);

    BOOL PreTranslateMessage(MSG* msg) override;

    UINT GetTemplateId() const { return m_templateId; }
    bool IsModal() const { return m_bInModalLoop; }

protected:
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Unhandled dialog messages go back to the dialog manager.
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    HWND ResolveOwner() const;

    UINT m_templateId;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND CreateFromTemplate(HWND owner);

    bool m_bInModalLoop = false;
    bool m_bEndRequested = false;
    INT_PTR m_nModalResult = -1;
    // Set by DefWindowProc: the message was left to the dialog manager.
    bool m_bLeftToDialogManager = false;
};
