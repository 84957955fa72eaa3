#pragma once
// Every seam struct of the client's frame and its components, one for each,
// as the application object builds them (RealClientSeams,
// shell/app/RealSeams.h) and a test gives its own. The frame hands each to
// its component as it is.

#include "portal/session/SessionStart.h"
#include "portal/update/UpdateCheck.h"
#include "shell/capture/CatchScreen.h"
#include "shell/host/ClientSeams.h"

struct MainWndSeams {
    // The frame and every window it makes (IClientHost::Seams).
    ClientSeams client;
    // The screen-capture tool.
    CaptureSeams capture;
    // The portal session, and the per-user base-info file the frame writes.
    SessionSeams session;
    // The update-check thread.
    UpdateCheckSeams updateCheck;
};
