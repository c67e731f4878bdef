// The live trace file as other programs on Windows see it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "file/TraceFile.h"
#include "platform/win32/AppendLockWin32.h"

namespace fs = std::filesystem;

namespace {

// Checks how a prelta::CTraceFile behaves towards others while it is open: a second handle may
// read and write the file, but deletion fails until Close. Further tests open a long relative path
// and write while another thread holds the append lock. The fixture gives a test its own path in
// the temp folder and deletes that file before and after it.
class TraceFileWin32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _path = (fs::temp_directory_path() / ("preltatrace_" + std::string(test->name()))).string();
        // A file left by an aborted run would put old text ahead of "one\r\n" in the appending
        // round. The result is ignored, since usually there is nothing to delete.
        DeleteFileA(_path.c_str());
    }
    void TearDown() override { DeleteFileA(_path.c_str()); }

    // A handle as a log viewer or shipper opens one: it shares everything.
    HANDLE OpenOther(DWORD access) const
    {
        // OPEN_EXISTING never creates the file, so a valid handle also proves that the trace file
        // is there.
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
        // Read before Close, so the bytes must already have left the writer's process memory.
        EXPECT_TRUE(ReadFile(other, text, sizeof text, &got, nullptr));
        EXPECT_EQ(std::string(text, got), "one\r\n");
        DWORD put = 0;
        // The read left this handle's position at 5, so the three bytes land after the first line.
        EXPECT_TRUE(WriteFile(other, "x\r\n", 3, &put, nullptr));
        EXPECT_EQ(put, 3u);
        CloseHandle(other);
        file.Close();
        // Also clears the path, so that the appending round starts without the truncating round's
        // text.
        EXPECT_TRUE(DeleteFileA(_path.c_str()));
    }
}

TEST_F(TraceFileWin32, LiveFileCannotBeDeleted)
{
    prelta::CTraceFile file;
    file.OpenTruncated(_path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(DeleteFileA(_path.c_str()));
    // DELETE access is refused when a handle already open does not share deletion.
    const HANDLE deleter = OpenOther(DELETE);
    EXPECT_EQ(deleter, INVALID_HANDLE_VALUE);
    if (deleter != INVALID_HANDLE_VALUE) CloseHandle(deleter);
    file.Close();
    EXPECT_TRUE(DeleteFileA(_path.c_str()));
}

// A relative path longer than MAX_PATH, with "/" and ".." in it, opens the
// file it names.
TEST_F(TraceFileWin32, LongRelativePathWithSlashesAndDots)
{
    const fs::path top = fs::temp_directory_path() / "preltatrace_long_path";
    const std::string folder(200, 'f');
    const std::string name = std::string(100, 'n') + ".txt";
    fs::remove_all(top);
    fs::create_directories(top / folder);
    const fs::path previous = fs::current_path();
    fs::current_path(top);
    // 200 + 4 + 200 + 1 + 104 = 509 characters, while no single name exceeds 200.
    const std::string path = folder + "/../" + folder + "/" + name;
    ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
    {
        prelta::CTraceFile file;
        file.OpenTruncated(path);
        EXPECT_TRUE(file.IsOpen());
        file.Write("x", 1);
    }
    // Windows does not remove a process's current folder, so leave it before remove_all.
    fs::current_path(previous);
    std::ifstream written(top / folder / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "x");
    written.close();
    fs::remove_all(top);
}

// A holder that keeps the file's append lock, as one whose process stopped
// inside a write does, delays other writers for a while, not for good.
TEST_F(TraceFileWin32, AppendLockLeftHeldIsTakenOver)
{
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        const std::intptr_t appendLock =
            prelta::platform::OpenAppendLock(std::wstring(_path.begin(), _path.end()));
        {
            const prelta::platform::CAppendLock lock(appendLock);
            held.set_value();
            release.get_future().wait();
        }
    });
    // Without this wait the writer could get in before the lock is held.
    held.get_future().wait();
    std::future<bool> writing = std::async(std::launch::async, [this] {
        prelta::CTraceFile file;
        file.OpenTruncated(_path);
        file.Write("x\r\n", 3);
        return file.IsOpen() && !file.IsSilent();
    });
    const bool returned = writing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Released and joined before the ASSERT, whose early return would otherwise destroy a joinable
    // thread and end the process.
    release.set_value();
    holder.join();
    ASSERT_TRUE(returned) << "the writer waited for the held lock until it was released";
    EXPECT_TRUE(writing.get());
    std::ifstream file(_path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "x\r\n");
}

}  // namespace
