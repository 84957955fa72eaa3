#include "alarm/AlarmSeams.h"

#include <mmsystem.h>

AlarmSeams AlarmSeams::Real() {
    AlarmSeams seams;
    seams.clock = RealLocalClock();
    // The add/edit dialog and the delete box are not here yet: every
    // request is answered as cancelled, so nothing changes.
    seams.runClockDialog = [](ClockDialogKind, HWND, const RECT&) -> INT_PTR { return IDCANCEL; };
    seams.sendMci = [](const CString& command) { ::mciSendStringW(command, nullptr, 0, nullptr); };
    seams.tempFolder = []() -> CString {
        wchar_t buffer[MAX_PATH + 1] = {};
        DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
        if (length == 0 || length > MAX_PATH) return CString();
        return CString(buffer);
    };
    return seams;
}
