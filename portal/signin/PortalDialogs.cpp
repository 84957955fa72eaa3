/*
 * Maps a dialog kind to a dialog object on the stack and blocks in DoModal until that dialog ends.
 */
#include "portal/signin/PortalDialogs.h"

#include "shell/host/ClientHost.h"
#include "shell/host/ClientState.h"
#include "portal/signin/LoginDlg.h"
#include "portal/signin/Qiandao.h"
#include "portal/signin/SignInRules.h"

void RunPortalDialog(IClientHost& host, PortalDialog dialog, const CString& url) {
    switch (dialog) {
        case PortalDialog::kCheckIn: {
            CQiandao checkIn(host);
            // Must precede DoModal, whose OnInitDialog already opens this address.
            checkIn.SetParams(url, host.State().HwToken());
            checkIn.DoModal();
            return;
        }
        case PortalDialog::kLogin:
        case PortalDialog::kRegister:
        case PortalDialog::kActivation: {
            const int mode = dialog == PortalDialog::kLogin      ? kLoginModeLogin
                             : dialog == PortalDialog::kRegister ? kLoginModeRegister
                                                                 : kLoginModeActivate;
            CLoginDlg login(host);
            // The mode must be in place before DoModal: OnInitDialog takes the starting size from
            // it, 640 x 275 for activation, 446 x 375 otherwise.
            login.SetUrl(url, mode);
            login.DoModal();
            return;
        }
    }
}
