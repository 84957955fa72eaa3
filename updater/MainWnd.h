#pragma once
// The updater's one window: a small face with a progress bar, shown while a
// release is installed and hidden while the release manifest is checked.
// Check mode waits 10 s, checks the manifest and either installs a newer
// release or closes; install mode ends the client and the players, installs
// the recorded archive on a worker thread (so the bar keeps being painted)
// and closes. Closing in any mode but check mode starts the client again.

#include <atomic>
#include <memory>
#include <thread>

#include "framework/Handles.h"
#include "framework/Wnd.h"
#include "framework/skin/GdiPlus.h"
#include "updater/InstallTransaction.h"
#include "updater/ProgressFill.h"
#include "updater/UpdaterSeams.h"

class CMainWnd : public CWnd {
public:
    // Creates the window (hidden) for the program folder programDir, which
    // ends with a backslash.
    CMainWnd(UpdaterSeams seams, const CString& programDir);
    ~CMainWnd() override;

    // Check mode when text is "update": the manifest is checked 10 s later
    // when the network is up; otherwise the window closes at once.
    void StartUpdateCheck(const CString& text);
    // Install mode: shows the window; when archivePath is the recorded
    // archive, ends the client and the players and waits for them to exit;
    // the installation starts 100 ms later.
    void StartInstall(const CString& archivePath);
    // Entries unpacked so far, of m_nProgressTotal; repaints the bar.
    void SetUnzipProgress(int value);
    void SetProgressTotal(int total) { m_nProgressTotal = total; }

    const CString& GetMode() const { return m_strMode; }
    int GetProgressCurrent() const { return m_nProgressCurrent; }
    int GetProgressTotal() const { return m_nProgressTotal; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

    static constexpr UINT_PTR IDT_UPDATE_CHECK = 1;
    static constexpr UINT_PTR IDT_INSTALL = 3;
    static constexpr UINT kUpdateCheckDelayMs = 10000;
    static constexpr UINT kInstallDelayMs = 100;
    // How long ended programs get to release their files.
    static constexpr DWORD kExitWaitMs = 10000;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Handlers return whether they handled the message; only WindowProc
    // passes a message on to default processing.
    int OnCreate();
    void OnPaint();
    void DrawFace(Gdiplus::Graphics& graphics) const;
    void DrawProgress(Gdiplus::Graphics& graphics, const ProgressFill& fill) const;
    bool OnTimer(UINT_PTR id);
    // True while the installation runs: the window stays. Otherwise lets the
    // window go its default way after freeing its pictures and starting the client.
    bool OnClose();
    void OnUnpackProgress();
    void OnInstallDone(InstallOutcome outcome);

    bool LoadImages();
    void CheckForUpdate();
    void InstallPendingUpdate();
    // The archive recorded in the settings file, when the mode names it and it exists.
    CString RecordedArchiveForMode() const;
    // Deletes the archive, clears the pending-update keys, tells the user of
    // a failure and closes.
    void FinishInstall(const CString& archive, bool failed);

    UpdaterSeams m_seams;
    std::unique_ptr<Gdiplus::Image> m_pBackground;
    std::unique_ptr<Gdiplus::Image> m_pFillImage;
    std::unique_ptr<Gdiplus::Image> m_pTrackImage;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nProgressCurrent = 0;
    int m_nProgressTotal = 0;
    UniqueIcon m_hIcon;
    UniqueIcon m_hSmallIcon;
    CString m_strAppDir;
    CString m_strIniPath;
    CString m_strMode;

    // The installation's worker and what it hands over: the numbers are
    // written by the worker, the flag keeps one progress message in the queue.
    std::thread m_installThread;
    CString m_strInstallArchive;
    std::atomic<int> m_unpackDone{0};
    std::atomic<int> m_unpackTotal{0};
    std::atomic<bool> m_progressPosted{false};
};
