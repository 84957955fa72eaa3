#pragma once
// The waveOut way of muting: `waveOutWrite` of the multimedia library in this
// process is redirected to `HookedWaveOutWrite`, which silences the buffer
// and hands it on to the real function. Only this process is touched.
//
// The redirection is a five-byte jump over the function's first bytes. In a
// 32-bit process it reaches the hook directly; in a 64-bit one the library
// usually lies gigabytes away from the program, so the jump goes to a small
// relay allocated near the function, which jumps on to the hook.
//
// The UI thread (Enable, Disable) and the game's sound thread (the hook's
// restore, call, re-patch) write the same five bytes; one lock and the
// "enabled" flag order them, so an unmute is never undone by the re-patch
// of a call that was already under way.

#include <windows.h>

#include <mmsystem.h>

#include <type_traits>

#include "player/JumpPatch.h"

using WaveOutWriteFn = MMRESULT(WINAPI*)(HWAVEOUT, LPWAVEHDR, UINT);

// What the patched waveOutWrite jumps to: silences the buffer while muted,
// then calls the real function with the same arguments.
MMRESULT WINAPI HookedWaveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
// A hook of another type would take its arguments from the wrong places.
static_assert(std::is_same_v<decltype(&HookedWaveOutWrite), decltype(&waveOutWrite)>,
              "the hook must have waveOutWrite's type and calling convention");

class CHook {
public:
    using ProtectFn = BOOL(WINAPI*)(LPVOID address, SIZE_T size, DWORD protect, PDWORD oldProtect);

    CHook();
    virtual ~CHook();
    CHook(const CHook&) = delete;
    CHook& operator=(const CHook&) = delete;

    // Loads the multimedia library (and keeps it: a mute before the game
    // loads it must still hold once it does), saves the first five bytes of
    // waveOutWrite and builds the jump. 1 on success, 0 when the library,
    // the function or a memory step failed.
    int Install();
    // The same for any function of waveOutWrite's type (a test's stand-in).
    // A different function is taken only while the redirection is off.
    int InstallAt(WaveOutWriteFn target);
    // Writes the jump (muted) or the saved bytes (sound on). When a step
    // fails the bytes stay as they were.
    void Enable();
    void Disable();

    bool IsEnabled() const;
    // The bytes a Disable writes back.
    JumpPatch SavedBytes() const;
    JumpPatch PatchBytes() const;
    // Whether the jump goes through a relay.
    bool UsesRelay() const;

    // The hook's body: silence while enabled, restore, call, re-patch while enabled.
    MMRESULT CallThrough(HWAVEOUT device, LPWAVEHDR header, UINT size);

    // Memory protection changes go through this (VirtualProtect by default);
    // a test makes them fail.
    void SetProtect(ProtectFn protect);

private:
    bool WriteCode(const uint8_t* bytes);
    bool ReadCode(uint8_t* bytes);
    bool BuildPatch();
    void* RelayNear(uint64_t target);

    mutable CRITICAL_SECTION m_lock;
    HANDLE m_process;
    JumpPatch m_saved = {};
    JumpPatch m_patch = {};
    WaveOutWriteFn m_target = nullptr;
    HMODULE m_winmm = nullptr;
    uint8_t* m_relay = nullptr;
    bool m_bPatchBuilt = false;
    bool m_bEnabled = false;
    ProtectFn m_protect;
};

// The process's one redirection; never destroyed, because the game's sound
// thread may still be inside the hook while the process ends.
CHook& GetHook();

// Zeroes a header's whole buffer when the header looks like one the real
// function would play (prepared, with a buffer); false when it was left alone.
bool SilenceWaveBuffer(LPWAVEHDR header, UINT size);
