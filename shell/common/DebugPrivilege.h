#pragma once
// The debug privilege lets a program open and end processes of the same
// user that it did not start (the updater ends the client and its players).

// Enables it in the process token when the user holds it; failures are
// ignored: a standard user's token lacks it and everything else works.
void EnableDebugPrivilege();
