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
// The seam reporter for the client (SetSeamReporter, framework/Seam.h):
// writes "seam not given: <name>" before the process ends. Like every
// write here it opens, appends and closes the file under no lock of ours,
// so it is safe on a worker thread (the update check's seams are called on
// one) and the line is in the file when the process ends.
void LogSeamNotGiven(const char* name);
// Sets both reporters above, for every thread: what the exception guards
// swallow and a seam reached empty go to this log from here on. The client
// calls it once its log has started.
void ReportToLog();
