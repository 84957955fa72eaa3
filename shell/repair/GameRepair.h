#pragma once
// The "repair" box the toolbar's repair button opens: two choices (clear
// the caches, repair the Flash control), the work on a worker thread behind
// a progress bar, and a done button whose IDOK makes the main window reload
// its current tab. Drawn with GDI+ over an empty template.
//
// The box and its worker share only a small heap state (atomic flags): the
// box may be closed while the worker runs, and the worker never touches it.

#include <atomic>
#include <functional>
#include <memory>

#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinPopup.h"
#include "shell/host/resource.h"
#include "shell/repair/GameRepairSteps.h"

class IClientHost;

// How a registration export call went.
enum class DllCallResult {
    kNotCalled,  // no such file, it does not load, or it lacks the export
    kSucceeded,
    kFailed,  // the export returned a failure
};

// What the Flash step found.
enum class FlashRepairResult {
    kNothingToDo,  // no control found (or the step was not chosen)
    kRepaired,
    kRegisterFailed,  // the registration export itself refused
};

// What the box and its worker share.
struct RepairShared {
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<bool> flashFailed{false};
};

// One run of the worker: the plan taken from the box at the click, the
// shared state, and the client's modal box for the one message the work shows.
struct RepairJob {
    RepairPlan plan;
    std::shared_ptr<RepairShared> shared;
    std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)> messageBox;
};

class CGameRepair : public CSkinPopup {
public:
    // parent owns the box; without one the application's main window does.
    explicit CGameRepair(IClientHost& host, CWnd* parent = nullptr);
    ~CGameRepair() override;

    // Read by tests.
    RepairView View() const { return RepairViewOf(m_nProgress, m_shared->done.load()); }
    int Progress() const { return m_nProgress; }
    int CacheBoxState() const { return m_nCacheState; }
    int FlashBoxState() const { return m_nFlashState; }
    const RECT& RepairButtonRect() const { return m_buttons.Rect(kRepairButton); }
    bool FlashFailed() const { return m_shared->flashFailed.load(); }

    // The worker's steps, usable on their own.
    // The thread entry; param is a RepairJob the thread takes over.
    static DWORD WINAPI RepairThreadProc(void* param);
    // The steps of a job on the calling thread; sets done at the end.
    static void RunRepair(const RepairJob& job);
    // False when no process list could be taken.
    static bool TrimProcessMemory();
    // Deletes every URL-cache entry except cookies.
    static void ClearUrlCache();
    static void DeleteFolderContents(const CString& folder, bool deleteDesktopIni);
    static FlashRepairResult RepairFlash();
    // The control's file from its uninstall entry; empty when there is none
    // or the file it names does not exist.
    static CString GetFlashInstallPath();
    // The last "*.ocx" file in folder (a folder path with its trailing "\").
    static CString FindOcxFile(const CString& folder);
    static DllCallResult RegisterDll(const CString& path);
    static DllCallResult UnregisterDll(const CString& path);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void PaintPopup(Gdiplus::Graphics& graphics) override;
    void OnButtonAction(int id) override;
    // The spots: the two check boxes and the link.
    bool OnSpotMouseMove(POINT point) override;
    bool HoldsSpot(POINT point) const override;
    void OnSpotButtonUp(POINT point) override;
    bool OnSetCursor();
    void OnTimer(UINT_PTR id);
    void OnClose();
    void StartRepair();

private:
    // Each lit on its own. Close and the repair button act on any release
    // inside them, "later" only on one after the mouse came over it; the
    // repair button shows its press.
    enum ButtonId { kCloseButton = 1, kRepairButton, kLaterButton };
    static constexpr SkinButton kButtons[] = {
        {kCloseButton, {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitAlone}},
        {kRepairButton, {SkinActs::kOnAnyRelease, SkinPress::kShown, kLitAlone}},
        {kLaterButton, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitAlone}},
    };

    void PaintIdle(Gdiplus::Graphics& graphics);
    void PaintRunning(Gdiplus::Graphics& graphics);
    void PaintDone(Gdiplus::Graphics& graphics);
    // The done face moves the repair button and drops the link.
    void ApplyDoneLayout();
    void FreeImages();

    IClientHost& m_host;
    ImagePtr m_imgClose;
    ImagePtr m_imgCheck;
    ImagePtr m_imgRepair;
    ImagePtr m_imgLater;
    ImagePtr m_imgProgress;
    ImagePtr m_imgFrame;
    SkinFont m_font;
    int m_nRepairRowHeight = 0;
    POINT m_ptProgress = {90, 70};
    RECT m_rcLink = {180, 115, 350, 135};
    RECT m_rcCacheBox = {48, 66, 62, 81};
    RECT m_rcFlashBox = {48, 90, 62, 105};
    int m_nProgress = kRepairProgressIdle;
    UINT_PTR m_nTimerId = 50;
    int m_nCacheState = kRepairChecked;
    int m_nFlashState = kRepairChecked;
    std::shared_ptr<RepairShared> m_shared = std::make_shared<RepairShared>();
};

// The Flash Player download page the box's link opens: the "flashdownload"
// host of the settings with its fixed path and query.
CString FlashDownloadPage();
