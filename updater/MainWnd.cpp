#include "updater/MainWnd.h"

#include <algorithm>

#include "framework/Guard.h"
#include "framework/Handles.h"
#include "framework/skin/BufferedPaint.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinWindow.h"
#include "shell/common/FileUtils.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/ProgramFolder.h"
#include "updater/CommandLine.h"
#include "updater/ProcessControl.h"
#include "updater/ProgressFill.h"
#include "updater/UpdateCheck.h"
#include "updater/resource.h"

namespace {

// Posted by the installation's worker.
constexpr UINT WM_UNPACK_PROGRESS = WM_APP + 1;
constexpr UINT WM_INSTALL_DONE = WM_APP + 2;

// Where the bar and its text stand on the face.
constexpr int kTrackX = 10;
constexpr int kTrackY = 28;
constexpr int kTrackHeight = 10;
constexpr int kFillSourceMiddleX = 10;
constexpr int kFillSourceMiddleWidth = 20;
constexpr int kFillSourceRightX = 30;
const Gdiplus::RectF kPercentRect(345, 25, 42, 26);
constexpr int kProgressBandTop = 20;

HICON LoadProgramIcon(int widthMetric, int heightMetric) {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_VELPATCH),
                                           IMAGE_ICON, ::GetSystemMetrics(widthMetric),
                                           ::GetSystemMetrics(heightMetric), 0));
}

}  // namespace

CMainWnd::CMainWnd(UpdaterSeams seams, const CString& programDir)
    : m_seams(std::move(seams)),
      m_strAppDir(programDir),
      m_strIniPath(BinFilePath(programDir, kConfigIniName)) {
    m_hIcon.Reset(LoadProgramIcon(SM_CXICON, SM_CYICON));
    m_hSmallIcon.Reset(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON));
    CString cls = RegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
    CreateEx(0, cls, L"MlUpdate", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr);
}

CMainWnd::~CMainWnd() {
    if (m_installThread.joinable()) m_installThread.join();
    // The window goes before the icons it shows.
    if (m_hWnd) DestroyWindow();
}

LRESULT CMainWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            if (Default() == -1) return -1;
            return OnCreate();
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_TIMER:
            return OnTimer(wParam) ? 0 : Default();
        case WM_CLOSE:
            return OnClose() ? 0 : Default();
        case WM_UNPACK_PROGRESS:
            OnUnpackProgress();
            return 0;
        case WM_INSTALL_DONE:
            OnInstallDone(static_cast<InstallOutcome>(wParam));
            return 0;
        default:
            // Clicks and drags do nothing: the window does not move.
            return Default();
    }
}

int CMainWnd::OnCreate() {
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon.Get()));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon.Get()));
    SetWindowText(L"nusk页游更新");
    // The face is part of the program: without it there is nothing to show.
    if (!LoadImages()) return -1;

    int x = (::GetSystemMetrics(SM_CXSCREEN) - m_nWidth) / 2;
    int y = (::GetSystemMetrics(SM_CYSCREEN) - m_nHeight) / 2;
    SetWindowPos(nullptr, x, y, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    SetRoundedRegion(m_hWnd, m_nWidth, m_nHeight, 5, false);
    return 0;
}

bool CMainWnd::LoadImages() {
    if (!LoadPngResource(IDB_UPDATE_BACKGROUND, m_pBackground) ||
        !LoadPngResource(IDB_PROGRESS_FILL, m_pFillImage) ||
        !LoadPngResource(IDB_PROGRESS_TRACK, m_pTrackImage)) {
        return false;
    }
    m_nWidth = static_cast<int>(m_pBackground->GetWidth());
    m_nHeight = static_cast<int>(m_pBackground->GetHeight());
    return m_nWidth > 0 && m_nHeight > 0;
}

void CMainWnd::OnPaint() {
    BufferedPaint paint(m_hWnd, m_nWidth, m_nHeight);
    if (!paint.IsValid() || !m_pBackground) return;
    DrawFace(paint.Graphics());
    ProgressFill fill = ComputeProgressFill(m_nProgressCurrent, m_nProgressTotal);
    if (fill.visible) DrawProgress(paint.Graphics(), fill);
}

void CMainWnd::DrawFace(Gdiplus::Graphics& graphics) const {
    graphics.DrawImage(m_pBackground.get(), Gdiplus::Rect(0, 0, m_nWidth, m_nHeight), 0, 0,
                       static_cast<int>(m_pBackground->GetWidth()),
                       static_cast<int>(m_pBackground->GetHeight()), Gdiplus::UnitPixel);
    graphics.DrawImage(m_pTrackImage.get(),
                       Gdiplus::Rect(kTrackX, kTrackY, kProgressTrackWidth, kTrackHeight), 0, 0,
                       kProgressTrackWidth, kTrackHeight, Gdiplus::UnitPixel);
    Gdiplus::Pen border(Gdiplus::Color(0xFFF7F7F7), 2.0f);
    Gdiplus::Point outline[] = {{0, 0}, {m_nWidth, 0}, {m_nWidth, m_nHeight}, {0, m_nHeight}, {0, 0}};
    graphics.DrawLines(&border, outline, 5);
}

void CMainWnd::DrawProgress(Gdiplus::Graphics& graphics, const ProgressFill& fill) const {
    // Every piece is copied at its own scale: scaled copies sample across
    // their edges and leave seams at the caps. The middle of the picture is
    // the same in every column, so laying it side by side gives the
    // stretched middle exactly.
    auto copyPiece = [&](int x, int width, int sourceX) {
        if (width <= 0) return;
        graphics.DrawImage(m_pFillImage.get(), Gdiplus::Rect(x, kTrackY, width, kTrackHeight), sourceX, 0,
                           width, kTrackHeight, Gdiplus::UnitPixel);
    };
    int x = kTrackX;
    copyPiece(x, fill.left, 0);
    x += fill.left;
    for (int done = 0; done < fill.middle; done += kFillSourceMiddleWidth) {
        copyPiece(x + done, std::min(kFillSourceMiddleWidth, fill.middle - done), kFillSourceMiddleX);
    }
    x += fill.middle;
    copyPiece(x, fill.right, kFillSourceRightX);

    CString text;
    text.Format(L"%d%%", fill.percent);
    Gdiplus::FontFamily family(L"Arial");
    Gdiplus::Font font(&family, 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF707070));
    graphics.DrawString(text, text.GetLength(), &font, kPercentRect, &format, &brush);
}

void CMainWnd::SetUnzipProgress(int value) {
    m_nProgressCurrent = value;
    // The whole band: the bar and the percentage to the window's right edge.
    RECT band = {0, kProgressBandTop, m_nWidth, m_nHeight};
    ::InvalidateRect(m_hWnd, &band, TRUE);
}

void CMainWnd::StartUpdateCheck(const CString& text) {
    m_strMode = text;
    if (m_strMode != kCheckModeText) return;
    if (m_seams.isOnline()) {
        SetTimer(IDT_UPDATE_CHECK, kUpdateCheckDelayMs);
    } else {
        // Nothing is restarted: the mode is still check mode.
        PostMessage(WM_CLOSE);
    }
}

CString CMainWnd::RecordedArchiveForMode() const {
    CString archive = PendingArchivePath(m_strAppDir, ReadPendingUpdate(m_strIniPath).archiveName);
    if (archive.IsEmpty() || m_strMode != archive || !FileExists(archive)) return CString();
    return archive;
}

void CMainWnd::StartInstall(const CString& archivePath) {
    m_strMode = archivePath;
    ShowWindow(SW_SHOW);
    UpdateWindow();
    // Only the recorded archive justifies ending what the user is running.
    if (!RecordedArchiveForMode().IsEmpty()) {
        EndOurProgram(m_strAppDir, kClientProgram, kExitWaitMs);
        EndOurProgram(m_strAppDir, kPlayerProgram, kExitWaitMs);
    }
    SetTimer(IDT_INSTALL, kInstallDelayMs);
}

bool CMainWnd::OnTimer(UINT_PTR id) {
    if (id == IDT_UPDATE_CHECK) {
        KillTimer(IDT_UPDATE_CHECK);
        CheckForUpdate();
    } else if (id == IDT_INSTALL) {
        KillTimer(IDT_INSTALL);
        InstallPendingUpdate();
    } else {
        return false;
    }
    return true;
}

void CMainWnd::CheckForUpdate() {
    UpdateCheckResult result = CheckReleaseManifest(m_strAppDir);
    switch (result.outcome) {
        case UpdateCheckOutcome::kNothingToDo:
            PostMessage(WM_CLOSE);
            return;
        case UpdateCheckOutcome::kFailed:
            m_seams.showUpdateError(m_hWnd);
            PostMessage(WM_CLOSE);
            return;
        case UpdateCheckOutcome::kReady:
            // Declined: the recorded update is installed at the client's next start.
            if (IsOurProgramRunning(m_strAppDir, kClientProgram) && !m_seams.confirmCloseClient()) {
                PostMessage(WM_CLOSE);
                return;
            }
            StartInstall(result.archivePath);
            return;
    }
}

void CMainWnd::InstallPendingUpdate() {
    CString archive = RecordedArchiveForMode();
    if (archive.IsEmpty()) {
        // Not the recorded archive (or none): nothing is installed, but a
        // recorded archive is still dropped so the client does not start the
        // updater again and again.
        FinishInstall(PendingArchivePath(m_strAppDir, ReadPendingUpdate(m_strIniPath).archiveName), false);
        return;
    }
    m_strInstallArchive = archive;
    HWND hwnd = m_hWnd;
    CString programDir = m_strAppDir;
    m_installThread = std::thread([this, hwnd, programDir, archive] {
        // The whole thread body but the post, which cannot throw.
        InstallOutcome outcome = GuardedCall("install thread", InstallOutcome::kUnpackFailed, [&] {
            return InstallArchive(
                programDir, archive,
                [this, hwnd](int done, int total) {
                    m_unpackTotal = total;
                    m_unpackDone = done;
                    if (!m_progressPosted.exchange(true)) ::PostMessageW(hwnd, WM_UNPACK_PROGRESS, 0, 0);
                },
                nullptr, m_seams.install);
        });
        ::PostMessageW(hwnd, WM_INSTALL_DONE, static_cast<WPARAM>(outcome), 0);
    });
}

void CMainWnd::OnUnpackProgress() {
    m_progressPosted = false;
    SetProgressTotal(m_unpackTotal);
    SetUnzipProgress(m_unpackDone);
}

void CMainWnd::OnInstallDone(InstallOutcome outcome) {
    if (m_installThread.joinable()) m_installThread.join();
    OnUnpackProgress();
    if (outcome == InstallOutcome::kRollbackIncomplete) {
        // The journal, the moved-aside files, the archive and the keys all
        // stay: the next start puts the rest back and installs again.
        m_seams.showUpdateError(m_hWnd);
        PostMessage(WM_CLOSE);
        return;
    }
    FinishInstall(m_strInstallArchive, outcome != InstallOutcome::kInstalled);
}

void CMainWnd::FinishInstall(const CString& archive, bool failed) {
    if (!archive.IsEmpty()) {
        ::SetFileAttributesW(archive, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(archive);
    }
    // Cleared after a failure too: the next update check downloads the
    // release again instead of the client starting the updater in a loop.
    ClearPendingUpdate(m_strIniPath);
    // Last: killed before this, the next start finds the committed journal
    // and finishes the same way.
    CloseInstallJournal(m_strAppDir);
    if (failed) m_seams.showUpdateError(m_hWnd);
    PostMessage(WM_CLOSE);
}

bool CMainWnd::OnClose() {
    // The installation cannot be abandoned half-way.
    if (m_installThread.joinable()) return true;
    m_pBackground.reset();
    m_pFillImage.reset();
    m_pTrackImage.reset();
    if (m_strMode != kCheckModeText) m_seams.startClient(m_strAppDir + kClientProgram);
    return false;
}
