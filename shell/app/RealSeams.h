#pragma once
// The one place where the client meets the real machine: every seam struct
// of the client, each given its real functions, for the main window to hand
// to its components. Tests build their own (framework/Seam.h says what a
// seam left unset does).

#include "shell/mainwnd/MainWndSeams.h"

MainWndSeams RealClientSeams();
