#pragma once
// The client's trace log, bin\Log.dat: one line per call, opened and closed
// each time so that another program can read it between lines.

#include "framework/CString.h"

struct LogState {
    CString name;      // written into the start banner
    int enabled = 0;   // every write is a no-op until StartLog
    CString path;      // full path of the log file; empty switches the log off
};

extern LogState g_log;

// path = the running program's folder + "bin\Log.dat".
void InitLogPath();
// Sets the "chs" locale, empties a file of 1 MiB or more, enables the log and
// writes the two banner lines.
void StartLog();
// Empties the log file.
void ClearLog();
// Appends "<date time>  <text>  " and CR LF in code page 936.
void WriteLog(const wchar_t* text);
// Writes "<name> Log Trace".
void WriteLogBanner(const wchar_t* name);
// The exception guard's reporter for the client (SetGuardReporter): writes
// "exception in <where>: <what>", the narrow texts read in the ANSI code page.
void LogSwallowedException(const char* where, const char* what);
