// The main window's toolbar tools that install things: the repair box
// and the two partner boxes.

#include "shell/repair/GameRepair.h"
#include "shell/mainwnd/MainWnd.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Settings.h"

void CMainWnd::ShowGameRepair() {
    CGameRepair box(*this, this);
    if (box.DoModal() == IDOK) RefreshCurrentTab();
}

void CMainWnd::StartMarloBox() {
    StartPartnerBox(PartnerBox::kMarlo);
}

void CMainWnd::StartKimboBox() {
    StartPartnerBox(PartnerBox::kKimbo);
}

void CMainWnd::StartPartnerBox(PartnerBox box) {
    // A click while the download runs changes nothing, unpacking included:
    // the program found then may be half written, and the download starts
    // it once it is whole.
    if (m_partners.IsDownloading(box)) return;
    const PartnerBoxSpec& spec = PartnerSpecOf(box);
    const CString program = m_state.AppDir() + spec.program;
    if (FileExists(program)) {
        m_seams.shellOpen(program, CString(), CString(), SW_SHOW);
        EnsurePartnerShortcut(box, program);
        return;
    }
    if (spec.registryLookup) {
        const CString installed = GetMarloInstallPath();
        if (IsStartablePartnerPath(installed)) {
            m_seams.shellOpen(installed, CString(), CString(), SW_SHOW);
            EnsurePartnerShortcut(box, installed);
            return;
        }
    }
    if (!m_state.CheckNetwork()) return;
    PartnerDownloadJob job;
    job.box = box;
    job.appDir = m_state.AppDir();
    job.listUrl = GetHostUrl(HostRole::kUpdate, kPartnerListPath);
    job.notify = m_hWnd;
    job.shellOpen = m_seams.shellOpen;
    m_partners.StartDownload(std::move(job));
}

void CMainWnd::OnPartnerDownloadEnd(PartnerBox box) {
    const PartnerBoxSpec& spec = PartnerSpecOf(box);
    // Any window may post the end; only the box's ended thread counts.
    const bool ended =
        box == PartnerBox::kMarlo ? m_partners.EndMarloDownload() : m_partners.EndKimboDownload();
    if (!ended) return;
    KillTimer(spec.timerId);
    InvalidateRect(m_buttons.Rect(box == PartnerBox::kMarlo ? MainButton::kMarlo : MainButton::kKimbo));
}

void CMainWnd::RepaintPartnerProgress(UINT_PTR timerId) {
    const MainButton button = timerId == IDT_MARLO_PROGRESS ? MainButton::kMarlo : MainButton::kKimbo;
    InvalidateRect(m_buttons.Rect(button));
}
