#pragma once
// A fixture for tests against the loopback portal: unique URL paths per
// test and a private folder for downloaded files.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/LoopbackPortal.h"

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Unique per run too: the server keeps its log while it runs.
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        m_prefix = "/net-tests/" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(now.QuadPart) +
                   "/" + info->test_suite_name() + "/" + info->name() + "/";
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"vel_net_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                   Widen(info->name());
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
    }

    void TearDown() override {
        for (const auto& name : FilesInFolder()) ::DeleteFileW((m_folder + L"\\" + name).c_str());
        ::RemoveDirectoryW(m_folder.c_str());
    }

    // A path of this test on the server.
    std::string PathOf(const std::string& name) const { return m_prefix + name; }
    std::wstring UrlOf(const std::string& name, const wchar_t* role = L"update") const {
        return m_portal.Base(role) + Widen(PathOf(name));
    }
    void Serve(const std::string& name, const LoopbackRoute& route) {
        LoopbackRoute copy = route;
        copy.path = PathOf(name);
        std::wstring routeName = Widen(m_prefix.substr(1) + name);
        for (auto& ch : routeName) {
            if (ch == L'/' || ch == L'.') ch = L'_';
        }
        m_portal.SetRoute(routeName, copy);
    }
    size_t RequestCount(const std::string& name) const { return m_portal.RequestsFor(PathOf(name)).size(); }

    std::wstring FileInFolder(const wchar_t* name) const { return m_folder + L"\\" + name; }
    std::vector<std::wstring> FilesInFolder() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW((m_folder + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        return names;
    }

    static std::string ReadWholeFile(const std::wstring& path) {
        std::string bytes;
        HANDLE file =
            ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "<missing>";
        char chunk[4096];
        DWORD read = 0;
        while (::ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.append(chunk, read);
        ::CloseHandle(file);
        return bytes;
    }
    static void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    }

    LoopbackPortal m_portal;
    std::string m_prefix;
    std::wstring m_folder;
};

// A reply body of every byte value, longer than one read of the helpers.
inline std::string BinaryBody(size_t length) {
    std::string body(length, '\0');
    for (size_t i = 0; i < length; ++i) body[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return body;
}
