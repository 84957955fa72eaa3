/*
 * Tests for blank text first, then the exact check word; whatever is left, even a mistyped check
 * word, becomes an install.
 */
#include "updater/CommandLine.h"

UpdaterCommand ParseUpdaterCommandLine(const wchar_t* rawCommandLine) {
    UpdaterCommand command;
    command.text = CString(rawCommandLine);
    command.text.Trim();
    if (command.text.IsEmpty()) {
        command.mode = UpdaterMode::kNone;
    } else if (command.text == kCheckModeText) {
        command.mode = UpdaterMode::kCheck;
    } else {
        command.mode = UpdaterMode::kInstall;
    }
    return command;
}
