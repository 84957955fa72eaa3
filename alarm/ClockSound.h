#pragma once
// The alarm sound: the MP3 resource written to the temporary folder and
// played through MCI, one alias per pop-up so that closing one pop-up stops
// only its own sound.

#include <windows.h>

#include <functional>

#include "framework/CString.h"

// Writes the program's "clock.mp3" resource to path; false on failure.
bool ExtractClockSound(const wchar_t* path, HMODULE module = nullptr);

class CClockSound {
public:
    using SendMci = std::function<void(const CString& command)>;
    // alias: unique among the open sounds.
    CClockSound(SendMci sendMci, CString alias);
    ~CClockSound();
    CClockSound(const CClockSound&) = delete;
    CClockSound& operator=(const CClockSound&) = delete;

    // Extracts and plays the sound from `tempFolder` (nothing without one).
    void Play(const CString& tempFolder);
    // Closes this sound only; again does nothing.
    void Close();

private:
    SendMci m_sendMci;
    CString m_alias;
    bool m_open = false;
};

// "open \"<path>\"  alias <alias>": two blanks before "alias".
CString MciOpenCommand(const CString& path, const CString& alias);
