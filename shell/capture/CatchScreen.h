#pragma once
// The screen-capture tool: a modeless dialog over the whole screen that
// shows a frozen, darkened picture of it. The user drags a selection (a
// magnifier with position, colour and size follows the cursor), moves and
// resizes it, draws on it with the pen, and saves it to a file, copies it
// to the clipboard, or cancels. Its toolbar is CElastica.
//
// It keeps three pictures of the screen as it was at the start: the clean
// copy (never drawn on), the output copy (the clean copy with the pen's
// strokes: what is saved and copied) and the working copy (what the window
// shows: veil, frame, magnifier, strokes). The output never comes from the
// live screen, so neither the toolbar nor a window lying over the capture
// ends up in it.
//
// The tool never ends itself: every way out arms the host's IDT_CAPTURE_END,
// whose handler closes and deletes it.

#include <windows.h>

#include <functional>
#include <memory>

#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/Seam.h"
#include "framework/skin/GdiPlusFont.h"
#include "shell/capture/CaptureLogic.h"

class CElastica;
class IClientHost;

// What the capture tool asks of the machine; the application object gives
// the real ones (shell/app/RealSeams.h). Called on the UI thread.
struct CaptureSeams {
    using SavePrompt = std::function<CaptureSaveChoice(HWND owner, const CString& proposedName)>;
    using MessageBoxFn = std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)>;

    // The save prompt over owner, proposing a file name: the chosen path
    // and file type, or cancelled.
    SavePrompt savePrompt = SeamNotGiven<SavePrompt>("CaptureSeams::savePrompt");
    // A modal message box (the file could not be written).
    MessageBoxFn messageBox = SeamNotGiven<MessageBoxFn>("CaptureSeams::messageBox");
    // Local wall-clock time, for the proposed file name; real by default.
    std::function<SYSTEMTIME()> localTime = [] {
        SYSTEMTIME now = {};
        ::GetLocalTime(&now);
        return now;
    };
};

// From the toolbar to the capture window (both parameters 0).
constexpr UINT WM_CAPTURE_PEN = WM_USER + 200;
constexpr UINT WM_CAPTURE_SAVE = WM_USER + 201;
constexpr UINT WM_CAPTURE_CANCEL = WM_USER + 202;
constexpr UINT WM_CAPTURE_FINISH = WM_USER + 203;

class CCatchScreen : public CDialog {
public:
    // The seams give the save prompt and the message box; the host the
    // skin folder and the end timer.
    CCatchScreen(IClientHost& host, const CaptureSeams& seams, CWnd* parent);
    ~CCatchScreen() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Read by tests.
    const RECT& Selection() const { return m_rcSelection; }
    int Zone() const { return m_nZone; }
    bool PenOn() const { return m_bPen; }
    bool ButtonDown() const { return m_bButtonDown; }
    int CursorId() const { return m_nCursorId; }
    CElastica* Toolbar() const { return m_pToolbar.get(); }
    // Where the magnifier box stood in the last drag picture.
    POINT InfoBoxPos() const { return m_ptInfoBox; }
    int ScreenWidth() const { return m_nScreenWidth; }
    int ScreenHeight() const { return m_nScreenHeight; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void GrabScreen();
    void OnPaint();
    void OnLButtonDown(POINT point);
    void OnMouseMove(POINT point);
    void OnLButtonUp(POINT point);
    void OnLButtonDblClk(POINT point);
    bool OnSetCursor(int hitCode);
    void OnClose();

    // One step of a selection drag: rebuilds the working picture.
    void DrawDragPicture(POINT point);
    void DrawMagnifier(HDC working, HDC clean, POINT point);
    void DrawSelection(HDC dc, POINT point);
    void DrawInfoTexts(HDC dc, POINT point);
    // One step of the pen.
    void DrawPenStroke(POINT point);
    void PresentWorkingImage();

    void ShowToolbar();
    void RegrabWorkingImage();
    // The output picture cut to the selection and the screen; null when that is empty.
    HBITMAP CopyScreenRect(const RECT& selection) const;
    bool SaveBitmapFile(HBITMAP bitmap, const CaptureTarget& target);
    void CopyToClipboard(HBITMAP bitmap);

    void OnPenMessage();
    void OnSaveMessage();
    void OnFinishMessage();
    // Arms the host's end timer.
    void EndCapture();

private:
    IClientHost& m_host;
    const CaptureSeams& m_seams;

    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    bool m_bButtonDown = false;
    bool m_bPen = false;
    POINT m_ptStart = {};
    POINT m_ptEnd = {};
    int m_nZone = kZoneOutside;
    RECT m_rcSelection = {};
    POINT m_ptInfoBox = {};
    UniqueBitmap m_clean;
    UniqueBitmap m_output;
    UniqueBitmap m_working;
    // The output copy holds strokes that a new selection drag must wipe.
    bool m_bOutputHasStrokes = false;
    // The veil goes over the working picture once, at the first paint.
    bool m_bFirstPaint = true;
    int m_nCursorId = kCursorCapture;
    HCURSOR m_hCursor = nullptr;
    std::unique_ptr<CElastica> m_pToolbar;
    SkinFont m_infoFont;
};
