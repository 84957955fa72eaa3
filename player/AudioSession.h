#pragma once
// The Core Audio way of muting, taken on Windows 7: the process's own audio
// session on the default render device is muted through its simple volume.
// The four interfaces are held process-wide from an opening until
// CloseAudioSession (the player window's close); a new opening releases the
// old ones first.

#include <windows.h>

#include <mmdeviceapi.h>

// 1 on Windows 7 and Server 2008 R2 (NT 6.1) exactly: every other version
// takes the waveOut way.
int IsWindows7();
bool IsWindows7Version(DWORD platformId, DWORD major, DWORD minor);

// The device enumerator, or null when a step failed (the interfaces got so
// far stay held). The caller does not own the returned pointer.
IMMDeviceEnumerator* OpenAudioSession();
// Mutes or unmutes the process's default session; FALSE when no session
// manager is held or the volume interface is refused.
BOOL SetSessionMute(BOOL mute);
// Releases and clears the session control, device, session manager and
// enumerator, in that order.
BOOL CloseAudioSession();
// Whether a session manager is held (for the tests).
bool IsAudioSessionOpen();
