/*
 * Runs template dialogs, modal or modeless, on top of CWnd. Both kinds are created by
 * CreateFromTemplate, which passes the object to StaticDialogProc; that binds it at WM_INITDIALOG
 * and dispatches later messages to WindowProc. DefWindowProc only raises a flag, from which
 * StaticDialogProc tells the dialog manager whether a message was handled. DoModal adds a message
 * loop that runs until EndDialog sets the end flag, the window goes or the application quits.
 */
#include "framework/Dialog.h"

#include "framework/ControlWnd.h"
#include "framework/Guard.h"
#include "framework/WinApp.h"

namespace {

// Limits PreTranslateMessage to keyboard and mouse messages, so others, such as timers and paints,
// never reach IsDialogMessage.
bool IsInputMessage(UINT msg) {
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// Dialog messages whose result is the dialog procedure's return value itself
// rather than DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT msg) {
    switch (msg) {
        case WM_INITDIALOG:
        case WM_CHARTOITEM:
        case WM_VKEYTOITEM:
        case WM_COMPAREITEM:
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

HWND CDialog::ResolveOwner() const {
    if (m_pParentWnd && m_pParentWnd->IsWindow()) return m_pParentWnd->GetSafeHwnd();
    CWnd* mainWnd = AfxGetMainWnd();
    // The main window may be this very dialog, which cannot own itself.
    if (mainWnd && mainWnd != this && mainWnd->IsWindow()) return mainWnd->GetSafeHwnd();
    return nullptr;
}

HWND CDialog::CreateFromTemplate(HWND owner) {
    HWND hwnd = ::CreateDialogParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_templateId), owner,
                                     &CDialog::StaticDialogProc, reinterpret_cast<LPARAM>(this));
    // A handle still set after a failed creation means WM_INITDIALOG had bound the object. Without
    // Detach, Create and DoModal would refuse to run again because of the m_hWnd check.
    if (!hwnd && m_hWnd) Detach();
    return hwnd;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    if (m_hWnd) return FALSE;
    if (templateId) m_templateId = templateId;
    if (parent) m_pParentWnd = parent;
    return CreateFromTemplate(ResolveOwner()) != nullptr;
}

INT_PTR CDialog::DoModal() {
    // The modal loop is the application's pump: every program (and every
    // window test) has an application object.
    CWinApp* app = AfxGetApp();
    // A bound object already has its window, so it is refused before the owner or any modal state
    // is touched.
    if (m_hWnd || !app) return -1;
    HWND owner = ResolveOwner();
    bool ownerDisabled = false;
    // An owner that was already disabled, for instance by another modal dialog, is left alone and
    // is not enabled at the end either.
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    // This result stands if creation fails or the loop ends without a call to EndDialog.
    m_nModalResult = -1;
    m_bEndRequested = false;
    // Set before creation so that EndDialog called from OnInitDialog is recorded as a request; the
    // loop below is then skipped.
    m_bInModalLoop = true;
    HWND hwnd = CreateFromTemplate(owner);
    if (hwnd) {
        // OnInitDialog may already have ended the dialog.
        if (!m_bEndRequested && ::IsWindow(hwnd)) ::ShowWindow(hwnd, SW_SHOWNORMAL);
        while (!m_bEndRequested && ::IsWindow(hwnd)) {
            // A false return means the pump took WM_QUIT off the queue, so it is posted again with
            // the application's exit code.
            if (!app->PumpMessage()) {
                // Leave WM_QUIT for the outer loop.
                ::PostQuitMessage(app->m_nExitCode);
                break;
            }
        }
    }
    m_bInModalLoop = false;
    // The owner takes activation back before the dialog disappears.
    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (owner && hwnd && ::GetActiveWindow() == hwnd) ::SetActiveWindow(owner);
    // EndDialog merely hides the window; a modal dialog is destroyed here, once the owner is
    // enabled again.
    if (hwnd && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    return m_nModalResult;
}

// Outside the modal loop this stores the result and hides the window without destroying it, so
// m_hWnd stays set and Create refuses until the window is gone.
void CDialog::EndDialog(INT_PTR result) {
    m_nModalResult = result;
    if (m_bInModalLoop) {
        m_bEndRequested = true;
        // Wake the modal loop, which may be waiting in GetMessage.
        if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (!m_hWnd || !IsInputMessage(msg->message)) return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
    // TRUE means the dialog manager has already processed the message (Tab, Enter, Escape and the
    // like), so it must not be dispatched again.
    return ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_DRAWITEM:
            if (ReflectDrawItemToControl(lParam)) return TRUE;
            return Default();
        case WM_MEASUREITEM:
            if (ReflectMeasureItemToControl(m_hWnd, lParam)) return TRUE;
            return Default();
        case WM_COMMAND:
            // A bound control's notification is its own business first.
            if (lParam != 0 && ReflectCommandToControl(wParam, lParam)) return 0;
            // Menu and accelerator commands have a zero lParam; from controls only clicks count,
            // so another notification from a control with id IDOK does not close the dialog.
            if (lParam == 0 || HIWORD(wParam) == BN_CLICKED) {
                if (LOWORD(wParam) == IDOK) {
                    OnOK();
                    return 0;
                }
                if (LOWORD(wParam) == IDCANCEL) {
                    OnCancel();
                    return 0;
                }
            }
            return Default();
        default:
            return Default();
    }
}

// Calling the system's DefDlgProc here would re-enter StaticDialogProc with the same message. The
// returned 0 is not used, because the flag makes that procedure answer FALSE.
LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM) {
    m_bLeftToDialogManager = true;
    return 0;
}

INT_PTR CALLBACK CDialog::StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        if (dialog && !dialog->m_hWnd) dialog->Attach(hwnd);
    }
    auto* dialog = static_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet and go to the
    // dialog manager.
    if (!dialog) return FALSE;
    if (msg == WM_NCDESTROY) {
        // The object may delete itself here; touch nothing of it afterwards.
        CWnd::DispatchToObject(dialog, hwnd, msg, wParam, lParam, "dialog procedure");
        return FALSE;
    }
    // Handlers can send messages to their own dialog, which nests this procedure. Saving and
    // restoring the flag keeps an inner message from changing the outer one's verdict.
    bool savedFlag = dialog->m_bLeftToDialogManager;
    dialog->m_bLeftToDialogManager = false;
    bool objectGone = false;
    LRESULT result =
        CWnd::DispatchToObject(dialog, hwnd, msg, wParam, lParam, "dialog procedure", &objectGone);
    // The dialog destroyed itself inside the handler: nothing of it is left to read.
    if (objectGone) return TRUE;
    bool leftToManager = dialog->m_bLeftToDialogManager;
    dialog->m_bLeftToDialogManager = savedFlag;
    if (leftToManager) return FALSE;
    // For the other messages the dialog manager reads the result from DWLP_MSGRESULT, and TRUE
    // only says that it was handled.
    if (ReturnsResultDirectly(msg)) return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}
