#pragma once
// A fixture for tests against the loopback portal: unique URL paths per
// test and a scratch folder for downloaded files.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/LoopbackPortal.h"
#include "tests/support/TestFolder.h"

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Unique per run too: the server keeps its log while it runs.
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        m_prefix = "/net-tests/" + std::to_string(::GetCurrentProcessId()) + "-" +
                   std::to_string(now.QuadPart) + "/" + info->test_suite_name() + "/" + info->name() + "/";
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

    // Holds the test's trickling hosts (routes given the returned name as
    // their releaseFile) until ReleaseHosts or the test's end lets them go.
    std::string HoldHosts() {
        const std::string name = "release_" + std::to_string(::GetCurrentProcessId()) + "_" +
                                 std::to_string(reinterpret_cast<uintptr_t>(this)) + "_" +
                                 std::to_string(++m_holds);
        m_holdFile = m_portal.Folder() + L"\\" + Widen(name);
        EXPECT_TRUE(WriteBytes(m_holdFile, "hold"));
        return name;
    }
    void ReleaseHosts() {
        if (!m_holdFile.empty()) ::DeleteFileW(m_holdFile.c_str());
        m_holdFile.clear();
    }
    void TearDown() override { ReleaseHosts(); }

    std::wstring FileInFolder(const wchar_t* name) const { return (m_folder / name).str(); }
    std::vector<std::wstring> FilesInFolder() const { return m_folder.FileNames(); }

    LoopbackPortal m_portal;
    std::string m_prefix;
    TestFolder m_folder{L"net"};
    std::wstring m_holdFile;
    int m_holds = 0;
};

// A reply body of every byte value, longer than one read of the helpers.
inline std::string BinaryBody(size_t length) {
    std::string body(length, '\0');
    for (size_t i = 0; i < length; ++i) body[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return body;
}
