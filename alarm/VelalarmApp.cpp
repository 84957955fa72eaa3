// The Velalarm program. Its windows come with its own features; until then
// it starts and ends at once.
#include "framework/WinApp.h"

namespace {
class CVelalarmApp : public CWinApp {
public:
    BOOL InitInstance() override { return FALSE; }
};
CVelalarmApp theApp;
}  // namespace
