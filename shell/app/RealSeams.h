#pragma once
// The one place where the client meets the real machine: every seam struct
// of the client, each given its real functions, for the main window to hand
// to its components. Tests build their own (framework/Seam.h says what a
// seam left unset does).

#include <memory>

#include "shell/mainwnd/MainWndSeams.h"

class CMainWnd;
class IClientWindows;

MainWndSeams RealClientSeams();

// The client's frame as the application object makes it: from the real
// seams, its window not yet created (CMainWnd::Create). The frame keeps the
// seams as its members and every component it makes later takes its own
// from them, so with only this frame alive no seam's stand-in is.
std::unique_ptr<CMainWnd> MakeClientFrame(IClientWindows& windows);
