/*
 * Fills the seams with the real system calls and dialogs. Add and edit share one dialog and differ
 * only in a flag, while delete has its own box.
 */
#include "alarm/AlarmSeams.h"

#include <mmsystem.h>

#include "alarm/AddClock.h"
#include "alarm/DelMsg.h"

AlarmSeams AlarmSeams::Real() {
    AlarmSeams seams;
    seams.clock = RealLocalClock();
    seams.runClockDialog = [](ClockDialogKind kind, HWND owner, const RECT& mainRect) -> INT_PTR {
        // Owned by the main dialog, which stays disabled while they are open.
        CWnd* ownerWnd = CWnd::FromHandlePermanent(owner);
        if (kind == ClockDialogKind::kDelete) {
            CDelMsg box(ownerWnd);
            box.SetParentRect(mainRect);
            return box.DoModal();
        }
        CAddClock dialog(ownerWnd);
        // The caller must have filled g_curClockItem beforehand, for an added reminder too.
        dialog.SetClockItem(g_curClockItem, mainRect, kind == ClockDialogKind::kAdd);
        return dialog.DoModal();
    };
    seams.sendMci = [](const CString& command) { ::mciSendStringW(command, nullptr, 0, nullptr); };
    seams.tempFolder = []() -> CString {
        wchar_t buffer[MAX_PATH + 1] = {};
        DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
        // On success the length excludes the terminating null; a larger value is the size that
        // would have been needed, with no path delivered.
        if (length == 0 || length > MAX_PATH) return CString();
        return CString(buffer);
    };
    seams.shellOpen = &ShellOpen;
    return seams;
}
