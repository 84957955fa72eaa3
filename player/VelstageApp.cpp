// The Velstage program. Its windows come with its own features; until then
// it starts and ends at once.
#include "framework/WinApp.h"

namespace {
class CVelstageApp : public CWinApp {
public:
    BOOL InitInstance() override { return FALSE; }
};
CVelstageApp theApp;
}  // namespace
