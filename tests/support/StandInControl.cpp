#include "tests/support/StandInControl.h"

#include <cwchar>

namespace harness {

namespace {

// Splits at the first count - 1 bars only: "sent|7|1|a|b" with count 4 gives "sent", "7", "1" and
// "a|b". A line with too few bars gives fewer fields, which callers must check before indexing.
std::vector<std::string> Fields(const std::string& line, size_t count) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < count) {
        size_t bar = line.find('|', start);
        if (bar == std::string::npos) break;
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    fields.push_back(line.substr(start));  // the free text keeps its bars
    return fields;
}

// Base 0 lets the "0x" prefix that HandleText writes select hex; text without a number gives a
// null handle.
HWND ParseHandle(const std::string& text) {
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(std::strtoull(text.c_str(), nullptr, 0)));
}

}  // namespace

CString StandInExe() {
    return DistFolder() + L"\\..\\tests\\standin.exe";
}

CString HandleText(HWND hwnd) {
    CString text;
    text.Format(L"0x%I64x", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(hwnd)));
    return text;
}

StandInRecord ReadStandInRecord(const CString& recordPath) {
    StandInRecord record;
    std::string text = ReadBytes(recordPath);
    size_t start = 0;
    // Only lines ended by a newline count, so a last line still being written waits for a later
    // read. A missing file reads as empty and gives a default record.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        std::string kind = line.substr(0, line.find('|'));
        if (kind == "start") {
            auto f = Fields(line, 5);
            if (f.size() < 5) continue;
            record.starts.push_back(
                {static_cast<DWORD>(std::stoul(f[1])), f[2] == "1", std::stoi(f[3]), f[4]});
        } else if (kind == "ready") {
            auto f = Fields(line, 3);
            if (f.size() < 3) continue;
            record.ready = true;
            record.window = ParseHandle(f[1]);
            record.child = ParseHandle(f[2]);
        } else if (kind == "copydata") {
            auto f = Fields(line, 5);
            if (f.size() < 5) continue;
            record.received.push_back({ParseHandle(f[1]), static_cast<ULONG_PTR>(std::stoull(f[2])),
                                       static_cast<DWORD>(std::stoul(f[3])), f[4]});
        } else if (kind == "sent") {
            auto f = Fields(line, 4);
            if (f.size() < 4) continue;
            record.sent.push_back({static_cast<ULONG_PTR>(std::stoull(f[1])), f[2] == "1", f[3]});
        } else if (kind == "mutex-taken") {
            record.mutexTaken = true;
        }
    }
    return record;
}

StandIn::StandIn(const CString& options, WORD showCommand) {
    m_record = m_folder / L"record.txt";
    m_process = Process::Start(StandInExe(), L"--record \"" + m_record + L"\" " + options, showCommand);
    // m_up keeps the last snapshot, so IsUp, Window and Child don't follow later changes, while
    // Record reads again.
    WaitUntil([&] {
        m_up = Record();
        return m_up.ready || !m_process.IsRunning();
    });
}

}  // namespace harness
