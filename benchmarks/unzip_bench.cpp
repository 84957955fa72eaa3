// Timing helper of benchmarks/unzip_bench.sh, run under Wine. Prints one
// figure in milliseconds, measured with QueryPerformanceCounter around the
// work only (Wine's start-up is not counted).
//
//   unzip_bench extract <archive> <folder>   CUnzipTask::ExtractAll
//   unzip_bench create <folder> <count>      <count> empty files: CreateFileW, CloseHandle
//   unzip_bench files <folder> <count>       <count> files as extraction makes them:
//                                            CreateFileW, 4 KiB WriteFile, SetFileTime,
//                                            CloseHandle
// create and files spread the files over subfolders of 100, as the
// benchmark's archive does; the subfolders are made before the clock starts.

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "shell/zip/UnzipTask.h"

namespace {

constexpr int kFilesPerFolder = 100;

double Milliseconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

int Extract(const wchar_t* archive, const wchar_t* folder) {
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    CUnzipTask job;
    int walked = CUnzipTask::ExtractAll(folder, job, archive);
    ::QueryPerformanceCounter(&end);
    if (!walked) {
        std::fprintf(stderr, "extraction did not start\n");
        return 1;
    }
    std::printf("%.1f\n", Milliseconds(start, end));
    return 0;
}

int MakeFiles(const wchar_t* folder, int count, bool withContent) {
    ::CreateDirectoryW(folder, nullptr);
    for (int d = 0; d * kFilesPerFolder < count; ++d) {
        wchar_t path[MAX_PATH];
        std::swprintf(path, MAX_PATH, L"%ls\\d%03d", folder, d);
        ::CreateDirectoryW(path, nullptr);
    }
    static char content[4096];
    const FILETIME time = {0xD53E8000, 0x019DB1DE};  // 2000-01-01
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    for (int i = 0; i < count; ++i) {
        wchar_t path[MAX_PATH];
        std::swprintf(path, MAX_PATH, L"%ls\\d%03d\\f%03d.txt", folder, i / kFilesPerFolder,
                      i % kFilesPerFolder);
        HANDLE file =
            ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "cannot create %ls\n", path);
            return 1;
        }
        if (withContent) {
            DWORD written = 0;
            ::WriteFile(file, content, sizeof content, &written, nullptr);
            ::SetFileTime(file, &time, &time, &time);
        }
        ::CloseHandle(file);
    }
    ::QueryPerformanceCounter(&end);
    std::printf("%.1f\n", Milliseconds(start, end));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"extract") == 0) return Extract(argv[2], argv[3]);
    if (argc == 4 && std::wcscmp(argv[1], L"create") == 0) return MakeFiles(argv[2], _wtoi(argv[3]), false);
    if (argc == 4 && std::wcscmp(argv[1], L"files") == 0) return MakeFiles(argv[2], _wtoi(argv[3]), true);
    std::fprintf(stderr, "usage: unzip_bench extract <archive> <folder> | create|files <folder> <count>\n");
    return 2;
}
