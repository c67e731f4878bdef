// The trace files' append lock on Windows: one per file, waited for while its
// holder lives, handed on at once when the holder's process dies.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "file/TraceFile.h"
#include "platform/win32/AppendLockWin32.h"

namespace fs = std::filesystem;
using prelta::platform::CAppendLock;
using prelta::platform::CloseAppendLock;
using prelta::platform::OpenAppendLock;
using Clock = std::chrono::steady_clock;

namespace {

std::wstring Wide(const std::string& path)
{
    return std::wstring(path.begin(), path.end());
}

std::string Content(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The append_lock_holder.exe beside the test, holding the lock of one file
// until it is terminated.
class CHolderProcess
{
public:
    explicit CHolderProcess(const std::string& path)
    {
        const std::string event = "PreltaTraceTestHeld." + std::to_string(GetCurrentProcessId());
        _held = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        const fs::path holder = fs::path(self).parent_path() / "append_lock_holder.exe";
        std::string command = "\"" + holder.string() + "\" \"" + path + "\" " + event;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &_process)) {
            CloseHandle(_process.hThread);
        }
    }
    ~CHolderProcess()
    {
        Terminate();
        if (_process.hProcess != nullptr) CloseHandle(_process.hProcess);
        if (_held != nullptr) CloseHandle(_held);
    }

    // Whether the holder took the lock within a generous limit.
    bool Holds() const
    {
        const HANDLE both[] = {_held, _process.hProcess};
        return _process.hProcess != nullptr &&
               WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
    }
    // Ends the process where it stands, its lock held.
    void Terminate()
    {
        if (_process.hProcess == nullptr) return;
        TerminateProcess(_process.hProcess, 9);
        WaitForSingleObject(_process.hProcess, 30000);
    }

private:
    HANDLE _held = nullptr;
    PROCESS_INFORMATION _process{};
};

class AppendLockWin32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _folder = fs::temp_directory_path() / ("preltatrace_" + std::string(test->name()));
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    std::string PathOf(const char* name) const { return (_folder / name).string(); }

    fs::path _folder;
};

// While another thread holds a file's lock, neither a write to the file nor
// an open that empties it goes ahead: each comes after the holder let go.
TEST_F(AppendLockWin32, WriteAndEmptyingWaitForALiveHolder)
{
    const struct {
        const char* what;
        std::function<void(prelta::CTraceFile&, const std::string&)> operation;
    } cases[] = {
        {"write", [](prelta::CTraceFile& file, const std::string&) { file.Write("x\r\n", 3); }},
        {"emptying open",
         [](prelta::CTraceFile& file, const std::string& path) {
             file.Close();
             file.OpenTruncated(path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("held.txt");
        prelta::CTraceFile file;
        file.OpenTruncated(path);
        ASSERT_TRUE(file.IsOpen());
        std::promise<void> held;
        std::atomic<bool> released{false};
        std::thread holder([&] {
            const std::intptr_t appendLock = OpenAppendLock(Wide(path));
            {
                const CAppendLock lock(appendLock);
                held.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                released = true;
            }
            CloseAppendLock(appendLock);
        });
        held.get_future().wait();
        c.operation(file, path);
        EXPECT_TRUE(released.load()) << "went ahead while the lock was held";
        holder.join();
    }
}

// A process holding one file's lock never holds up another file's: the other
// file's lock is free to take at once, and only the held file's is not.
TEST_F(AppendLockWin32, DifferentFilesHaveLocksOfTheirOwn)
{
    const std::string held = PathOf("held.txt");
    const std::string other = PathOf("other.txt");
    CHolderProcess holder(held);
    ASSERT_TRUE(holder.Holds());
    const struct {
        const std::string* path;
        bool free;
    } cases[] = {{&other, true}, {&held, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.path);
        const std::intptr_t appendLock = OpenAppendLock(Wide(*c.path));
        ASSERT_NE(appendLock, 0);
        {
            const CAppendLock lock(appendLock, CAppendLock::TryOnce{});
            EXPECT_EQ(lock.Holds(), c.free);
        }
        CloseAppendLock(appendLock);
    }
    prelta::CTraceFile file;
    file.OpenTruncated(other);
    file.Write("x\r\n", 3);
    EXPECT_EQ(Content(other), "x\r\n");
}

// A writer waits for a holder in another process while that process lives;
// when it is terminated holding the lock, the record goes out at once, not
// after the wait's limit.
TEST_F(AppendLockWin32, HolderKilledInsideAWriteDelaysTheNextRecordByMilliseconds)
{
    const std::string path = PathOf("shared.txt");
    prelta::CTraceFile file;
    file.OpenTruncated(path);
    ASSERT_TRUE(file.IsOpen());
    CHolderProcess holder(path);
    ASSERT_TRUE(holder.Holds());
    std::future<Clock::time_point> written = std::async(std::launch::async, [&] {
        file.Write("x\r\n", 3);
        return Clock::now();
    });
    EXPECT_EQ(written.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "wrote while the other process held the lock";
    const Clock::time_point terminated = Clock::now();
    holder.Terminate();
    const auto delay =
        std::chrono::duration_cast<std::chrono::milliseconds>(written.get() - terminated);
    std::printf("record written %lld ms after the holder was terminated\n",
                static_cast<long long>(delay.count()));
    EXPECT_LT(delay.count(), static_cast<long long>(prelta::platform::kLongestAppendWait) / 2);
    EXPECT_EQ(Content(path), "x\r\n");
}

// Two writers wait at a lock whose holder is gone (its process terminated) or
// stuck (a thread that never lets go, as a stopped process does): one takes
// it over, the other then waits for that one, never both at once.
TEST_F(AppendLockWin32, TwoWaitersAtAGoneOrStuckHoldersLockTakeTurns)
{
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "stuck holder" : "terminated holder");
        const std::string path = PathOf(stuck ? "stuck.txt" : "gone.txt");
        std::promise<void> stuckHeld;
        std::promise<void> unstick;
        std::thread stuckHolder;
        std::unique_ptr<CHolderProcess> holder;
        if (stuck) {
            stuckHolder = std::thread([&] {
                const std::intptr_t appendLock = OpenAppendLock(Wide(path));
                {
                    const CAppendLock lock(appendLock);
                    stuckHeld.set_value();
                    unstick.get_future().wait();
                }
                CloseAppendLock(appendLock);
            });
            stuckHeld.get_future().wait();
        } else {
            holder = std::make_unique<CHolderProcess>(path);
            ASSERT_TRUE(holder->Holds());
        }
        std::atomic<int> inside{0};
        std::atomic<int> mostInside{0};
        std::atomic<int> holds{0};
        auto waiter = [&] {
            const std::intptr_t appendLock = OpenAppendLock(Wide(path));
            {
                const CAppendLock lock(appendLock);
                if (lock.Holds()) ++holds;
                const int now = ++inside;
                if (now > mostInside) mostInside = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                --inside;
            }
            CloseAppendLock(appendLock);
        };
        std::thread first(waiter);
        std::thread second(waiter);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (holder != nullptr) holder->Terminate();
        first.join();
        second.join();
        if (stuck) {
            unstick.set_value();
            stuckHolder.join();
        }
        EXPECT_EQ(holds.load(), 2);
        EXPECT_EQ(mostInside.load(), 1);
    }
}

// One process taking the lock again and again, each hold short, is not one
// stuck holder: a writer of another thread waits for a free moment and never
// takes the lock over while it is held, however long the holds go on.
TEST_F(AppendLockWin32, ManyShortHoldsAreNeverTakenOver)
{
    const std::string path = PathOf("busy.txt");
    std::atomic<bool> holderInside{false};
    std::atomic<bool> writerInside{false};
    std::atomic<bool> overlapped{false};
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(2500);
    std::promise<void> started;
    std::thread busy([&] {
        const std::intptr_t appendLock = OpenAppendLock(Wide(path));
        bool first = true;
        while (Clock::now() < end) {
            const CAppendLock lock(appendLock);
            holderInside = true;
            if (writerInside) overlapped = true;
            if (first) started.set_value();
            first = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            holderInside = false;
        }
        CloseAppendLock(appendLock);
    });
    started.get_future().wait();
    const std::intptr_t appendLock = OpenAppendLock(Wide(path));
    while (Clock::now() < end && !overlapped) {
        const CAppendLock lock(appendLock);
        writerInside = true;
        if (holderInside) overlapped = true;
        writerInside = false;
    }
    CloseAppendLock(appendLock);
    busy.join();
    EXPECT_FALSE(overlapped.load()) << "the lock was taken over from a holder that held it";
}

}  // namespace
