// md5_bench FILE [MODE...]: times the ways a file can be digested here and
// prints one line per mode: "<mode> <seconds> <digest>". Modes:
//   cfilemd5      CFileMd5::GetFileMD5, as the programs call it
//   memory        the MD5 core over the file already in memory (no I/O,
//                 no message queue: the algorithm alone, under Wine)
//   per-block     a narrow-name buffered stream read 64 bytes at a time,
//                 the message queue checked before every block
//   stream-64     the same 64-byte stream reads without the queue checks
//   pump-64       large reads, the queue checked before every 64-byte block
//   read          the file read as CFileMd5 reads it, without digesting
//   peek          PeekMessageW on an empty queue, 1,000,000 times
// Without modes, all of them. A message-only window exists meanwhile, as on
// a UI thread. Started by benchmarks/md5_bench.sh.

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "shell/common/Md5.h"

namespace {

double Seconds(const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    work();
    ::QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void DispatchWaiting() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

std::string Finish(Md5Context& context) {
    uint8_t digest[Md5Context::kDigestSize];
    context.Final(digest);
    return Md5ToHex(digest);
}

std::string Narrow(const std::wstring& text) {
    int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// 64-byte reads from a buffered narrow-name stream, optionally checking
// the queue before each block.
std::string DigestStream64(const std::wstring& path, bool checkQueue) {
    std::ifstream in(Narrow(path), std::ios::binary);
    Md5Context context;
    char block[Md5Context::kBlockSize];
    while (in.read(block, sizeof(block)) || in.gcount() > 0) {
        if (checkQueue) DispatchWaiting();
        context.Update(block, static_cast<size_t>(in.gcount()));
    }
    return Finish(context);
}

std::string DigestPump64(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    Md5Context context;
    std::vector<uint8_t> chunk(256 * 1024);
    DWORD read = 0;
    while (::ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) && read > 0) {
        for (DWORD at = 0; at < read; at += Md5Context::kBlockSize) {
            DispatchWaiting();
            context.Update(chunk.data() + at, std::min<DWORD>(Md5Context::kBlockSize, read - at));
        }
    }
    ::CloseHandle(file);
    return Finish(context);
}

// Reads the file in CFileMd5's piece size and digests nothing.
std::string ReadOnly(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    std::vector<uint8_t> chunk(CFileMd5::kReadChunkSize);
    DWORD read = 0;
    unsigned long long total = 0;
    while (::ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) && read > 0) {
        total += read;
    }
    ::CloseHandle(file);
    return "bytes=" + std::to_string(total);
}

std::string ReadAll(const std::wstring& path) {
    std::ifstream in(Narrow(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: md5_bench FILE [cfilemd5|memory|read|per-block|stream-64|pump-64|peek]...\n");
        return 2;
    }
    std::wstring path = argv[1];
    std::vector<std::wstring> modes(argv + 2, argv + argc);
    if (modes.empty()) {
        modes = {L"cfilemd5", L"memory", L"read", L"per-block", L"stream-64", L"pump-64", L"peek"};
    }

    HWND window =
        ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

    for (const auto& mode : modes) {
        std::string digest;
        double seconds = -1;
        if (mode == L"cfilemd5") {
            seconds = Seconds([&] {
                CFileMd5 md5;
                CString hex = md5.GetFileMD5(path.c_str());
                digest = Narrow(hex.str());
            });
        } else if (mode == L"memory") {
            std::string bytes = ReadAll(path);
            seconds = Seconds([&] {
                Md5Context context;
                context.Update(bytes.data(), bytes.size());
                digest = Finish(context);
            });
        } else if (mode == L"per-block") {
            seconds = Seconds([&] { digest = DigestStream64(path, true); });
        } else if (mode == L"stream-64") {
            seconds = Seconds([&] { digest = DigestStream64(path, false); });
        } else if (mode == L"pump-64") {
            seconds = Seconds([&] { digest = DigestPump64(path); });
        } else if (mode == L"read") {
            seconds = Seconds([&] { digest = ReadOnly(path); });
        } else if (mode == L"peek") {
            const int calls = 1000000;
            seconds = Seconds([&] {
                MSG msg;
                for (int i = 0; i < calls; ++i) ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            });
            digest = "per-call-us=" + std::to_string(seconds * 1e6 / calls);
        } else {
            std::fprintf(stderr, "unknown mode %ls\n", mode.c_str());
            continue;
        }
        std::printf("%ls %.3f %s\n", mode.c_str(), seconds, digest.c_str());
        std::fflush(stdout);
    }
    if (window) ::DestroyWindow(window);
    return 0;
}
