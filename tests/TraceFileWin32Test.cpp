// The live trace file as other programs on Windows see it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TraceFile.h"

namespace fs = std::filesystem;

namespace {

class TraceFileWin32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _path = (fs::temp_directory_path() / ("preltatrace_" + std::string(test->name()))).string();
        DeleteFileA(_path.c_str());
    }
    void TearDown() override { DeleteFileA(_path.c_str()); }

    // A handle as a log viewer or shipper opens one: it shares everything.
    HANDLE OpenOther(DWORD access) const
    {
        return CreateFileA(_path.c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    std::string _path;
};

TEST_F(TraceFileWin32, OthersReadAndWriteTheLiveFile)
{
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "appending" : "truncating");
        prelta::CTraceFile file;
        if (append) {
            file.OpenToAppend(_path);
        } else {
            file.OpenTruncated(_path);
        }
        ASSERT_TRUE(file.IsOpen());
        file.Write("one\r\n", 5);

        const HANDLE other = OpenOther(GENERIC_READ | GENERIC_WRITE);
        ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
        char text[16] = {};
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(other, text, sizeof text, &got, nullptr));
        EXPECT_EQ(std::string(text, got), "one\r\n");
        DWORD put = 0;
        EXPECT_TRUE(WriteFile(other, "x\r\n", 3, &put, nullptr));
        EXPECT_EQ(put, 3u);
        CloseHandle(other);
        file.Close();
        EXPECT_TRUE(DeleteFileA(_path.c_str()));
    }
}

TEST_F(TraceFileWin32, LiveFileCannotBeDeleted)
{
    prelta::CTraceFile file;
    file.OpenTruncated(_path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(DeleteFileA(_path.c_str()));
    const HANDLE deleter = OpenOther(DELETE);
    EXPECT_EQ(deleter, INVALID_HANDLE_VALUE);
    if (deleter != INVALID_HANDLE_VALUE) CloseHandle(deleter);
    file.Close();
    EXPECT_TRUE(DeleteFileA(_path.c_str()));
}

}  // namespace
