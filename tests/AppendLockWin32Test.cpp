// The trace files' append lock on Windows: one per file, waited for while its
// holder lives, handed on at once when the holder's process dies.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file/TraceFile.h"
#include "platform/win32/AppendLockWin32.h"
#include "platform/win32/AppendLockWordWin32.h"
#include "platform/win32/WidePathWin32.h"

namespace fs = std::filesystem;
using prelta::platform::AppendLockSlot;
using prelta::platform::AppendLockTableName;
using prelta::platform::CAppendLock;
using prelta::platform::OpenAppendLock;
using Clock = std::chrono::steady_clock;
namespace lockword = prelta::platform::appendlock;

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

// The word of a file's lock, its shared memory mapped once more, for a test
// to look at and to set; null when the lock is not open.
class CLockWord
{
public:
    explicit CLockWord(const std::string& path)
    {
        _mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, AppendLockTableName());
        if (_mapping != nullptr) {
            _view = MapViewOfFile(_mapping, FILE_MAP_WRITE, 0, 0, 0);
        }
        if (_view != nullptr) {
            const std::size_t slot = AppendLockSlot(prelta::platform::FullPath(Wide(path)));
            _word = reinterpret_cast<lockword::Word*>(
                static_cast<unsigned char*>(_view) + slot * prelta::platform::kAppendLockSlotBytes);
        }
    }
    ~CLockWord()
    {
        if (_view != nullptr) UnmapViewOfFile(_view);
        if (_mapping != nullptr) CloseHandle(_mapping);
    }
    CLockWord(const CLockWord&) = delete;
    CLockWord& operator=(const CLockWord&) = delete;

    lockword::Word* get() const { return _word; }
    lockword::Word* operator->() const { return _word; }

private:
    HANDLE _mapping = nullptr;
    void* _view = nullptr;
    lockword::Word* _word = nullptr;
};

// Who holds the word of a scripted wait.
enum class EHolder { kNone, kHolder, kRival };

const char* NameOf(EHolder holder)
{
    switch (holder) {
        case EHolder::kNone:
            return "nobody";
        case EHolder::kHolder:
            return "the holder";
        case EHolder::kRival:
            return "the rival";
    }
    return "?";
}

// The step of the waiter at which a rival waiter takes the lock over: none,
// the look at the clock, or the check of whether the holder's process ended.
// Either comes just before the waiter's own take-over, so the rival's take
// lands between the waiter's decision and its take.
enum class ERivalStep { kNone, kClock, kHolderCheck };

// What a scripted wait plays, in milliseconds from the wait's start.
struct SWaitScript {
    std::uint64_t holderEndsAt = 0;      // its process ends; 0: never
    std::uint64_t holderTakesEvery = 0;  // takes again, unseen free between; 0: never
    std::uint64_t holderFreesAt = 0;     // lets go; 0: never
    ERivalStep rivalStep = ERivalStep::kNone;
    std::uint64_t rivalFrom = 0;      // the rival moves at its step from then on
    std::uint64_t rivalHoldsFor = 0;  // then lets go; 0: for good
};

// The steps of a wait (lockword::WaitAndTake) played by the test, in one
// thread and without sleeping: a clock that moves a millisecond at each of
// the waiter's sleeps, the holder that the waiter found, and the rival.
class CScriptedSteps
{
public:
    static constexpr std::uint32_t kHolder = 0x1111;
    static constexpr std::uint32_t kRival = 0x2222;
    static constexpr std::uint32_t kWaiter = 0x3333;
    // A start far from 0, which the wait takes for a clock not yet read.
    static constexpr std::uint64_t kStart = 5000000;
    // Where the test frees the word itself, so that a wait that would never
    // end returns.
    static constexpr std::uint64_t kGiveUpAt = 60000;

    CScriptedSteps(lockword::Word& word, const SWaitScript& script) : _word(word), _script(script)
    {
        _word.store(lockword::HeldBy(kHolder, 6));
    }

    std::uint64_t Now()
    {
        if (_script.rivalStep == ERivalStep::kClock) RivalMoves();
        return kStart + _now;
    }
    void Pause(bool sleeping)
    {
        if (!sleeping) return;
        ++_now;
        if (_holder == EHolder::kHolder) {
            if (_now == _script.holderFreesAt) {
                Free();
            } else if (_script.holderTakesEvery != 0 && _now % _script.holderTakesEvery == 0) {
                _word.store(lockword::HeldBy(kHolder, _word.load()));
            }
        }
        if (_holder == EHolder::kRival && _script.rivalHoldsFor != 0 &&
            _now == _rivalSince + _script.rivalHoldsFor) {
            Free();
        }
        if (_now == kGiveUpAt) Free();
    }
    bool HolderEnded(std::uint64_t word)
    {
        if (_script.rivalStep == ERivalStep::kHolderCheck) RivalMoves();
        return lockword::HolderOf(word) == kHolder && _script.holderEndsAt != 0 &&
               _now >= _script.holderEndsAt;
    }
    static std::uint32_t Process() { return kWaiter; }

    std::uint64_t Elapsed() const { return _now; }
    EHolder Holder() const { return _holder; }

private:
    // The rival takes the lock over from the holder once, at its step.
    void RivalMoves()
    {
        if (_holder != EHolder::kHolder || _now < _script.rivalFrom) return;
        _word.store(lockword::HeldBy(kRival, _word.load()));
        _holder = EHolder::kRival;
        _rivalSince = _now;
    }
    void Free()
    {
        _word.store(lockword::Freed(_word.load()));
        _holder = EHolder::kNone;
    }

    lockword::Word& _word;
    const SWaitScript _script;
    std::uint64_t _now = 0;
    std::uint64_t _rivalSince = 0;
    EHolder _holder = EHolder::kHolder;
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

    // A file of the folder whose lock is not the word of the file at path:
    // two files of the many that the table's words serve may share one.
    std::string PathAtAnotherWord(const std::string& path) const
    {
        const std::size_t taken = AppendLockSlot(prelta::platform::FullPath(Wide(path)));
        for (int n = 0;; ++n) {
            const std::string other = (_folder / ("other" + std::to_string(n) + ".txt")).string();
            if (AppendLockSlot(prelta::platform::FullPath(Wide(other))) != taken) return other;
        }
    }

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
        });
        held.get_future().wait();
        c.operation(file, path);
        EXPECT_TRUE(released.load()) << "went ahead while the lock was held";
        holder.join();
    }
}

// A process holding one file's lock never holds up another file's: the other
// file's lock is free to take at once, and only the held file's is not,
// however its path is spelled.
TEST_F(AppendLockWin32, DifferentFilesHaveLocksOfTheirOwn)
{
    const std::string held = PathOf("held.txt");
    const std::string other = PathAtAnotherWord(held);
    const std::string upper = PathOf("HELD.TXT");
    const std::string dotted = (_folder / "." / "held.txt").string();
    CHolderProcess holder(held);
    ASSERT_TRUE(holder.Holds());
    const struct {
        const std::string* path;
        bool free;
    } cases[] = {{&other, true}, {&held, false}, {&upper, false}, {&dotted, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.path);
        const std::intptr_t appendLock = OpenAppendLock(Wide(*c.path));
        ASSERT_NE(appendLock, 0);
        {
            const CAppendLock lock(appendLock, CAppendLock::TryOnce{});
            EXPECT_EQ(lock.Holds(), c.free);
        }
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
    });
    started.get_future().wait();
    const std::intptr_t appendLock = OpenAppendLock(Wide(path));
    while (Clock::now() < end && !overlapped) {
        const CAppendLock lock(appendLock);
        writerInside = true;
        if (holderInside) overlapped = true;
        writerInside = false;
    }
    busy.join();
    EXPECT_FALSE(overlapped.load()) << "the lock was taken over from a holder that held it";
}

// Each take is counted in the word and a release keeps the count, so a
// waiter that saw one hold and then sees the next, never the free word
// between, knows that the holder let go meanwhile: many short holds of one
// process do not look like one long hold (ManyShortHoldsAreNeverTakenOver
// waits at such holds, but catches a word that repeats only when its waiter
// happens to miss every free moment for the whole limit). The test sets the
// word to each count a lock may start from, then takes and releases it with
// both takes, and reads the word held and freed.
TEST_F(AppendLockWin32, EachHoldLeavesAWordOfItsOwn)
{
    const struct {
        const char* what;
        std::uint64_t start;
    } cases[] = {
        {"a new lock", 0},
        {"a lock taken before", 41},
        {"a count about to wrap", 0xFFFFFFFF},
    };
    const std::string path = PathOf("counted.txt");
    const std::intptr_t appendLock = OpenAppendLock(Wide(path));
    ASSERT_NE(appendLock, 0);
    const CLockWord word(path);
    ASSERT_NE(word.get(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        word->store(c.start);
        std::vector<std::uint64_t> earlier{c.start};
        for (int hold = 0; hold < 4; ++hold) {
            SCOPED_TRACE(hold);
            std::uint64_t held = 0;
            {
                std::optional<CAppendLock> lock;
                if (hold % 2 == 0) {
                    lock.emplace(appendLock);
                } else {
                    lock.emplace(appendLock, CAppendLock::TryOnce{});
                }
                ASSERT_TRUE(lock->Holds());
                held = word->load();
            }
            const std::uint64_t freed = word->load();
            EXPECT_EQ(held >> 32, GetCurrentProcessId()) << "the word names the holder";
            EXPECT_EQ(freed >> 32, 0u) << "the word is freed";
            EXPECT_EQ(freed, held & 0xFFFFFFFF) << "the release kept the count";
            EXPECT_EQ(std::count(earlier.begin(), earlier.end(), held), 0)
                << "a hold left the word of an earlier one: " << std::hex << held;
            earlier.push_back(held);
            earlier.push_back(freed);
        }
    }
}

// A waiter takes over only a hold that it has itself seen last the whole
// limit, or whose process it has seen ended; whatever else changes the word
// it waits at, the holder taking again unseen or another waiter taking over
// first, it starts timing the new hold afresh. The clock, the holder and a
// rival waiter are played by the test (CScriptedSteps), so each case runs
// the same way every time: the rival's take-over lands just between the
// waiter's decision to take over and its own take, which real waiters at a
// stuck holder (TwoWaitersAtAGoneOrStuckHoldersLockTakeTurns) do only
// rarely.
TEST_F(AppendLockWin32, AWaiterTakesOverOnlyAHoldItHasSeenOverdueOrEnded)
{
    constexpr std::uint64_t limit = prelta::platform::kLongestAppendWait;
    constexpr std::uint64_t checks = lockword::kSleepsBetweenChecks;
    // The first look at the clock that finds a hold seen from the start
    // overdue: held longer than the limit.
    constexpr std::uint64_t overdue = limit + 1;
    const struct {
        const char* what;
        SWaitScript script;
        EHolder takenFrom;
        std::uint64_t earliest;  // milliseconds from the start of the wait
        std::uint64_t latest;
    } cases[] = {
        {"a stuck holder", {}, EHolder::kHolder, limit, overdue},
        {"a holder whose process ends", {20}, EHolder::kHolder, 20, 20 + checks},
        {"a holder taking again every 100 ms for 3 s", {0, 100, 3000}, EHolder::kNone, 3000, 3001},
        {"a rival takes the stuck holder's lock over first and holds it 300 ms",
         {0, 0, 0, ERivalStep::kClock, overdue, 300},
         EHolder::kNone,
         overdue + 300,
         overdue + 300 + 1},
        {"a rival takes the ended holder's lock over first and holds it for good",
         {20, 0, 0, ERivalStep::kHolderCheck, 20, 0},
         EHolder::kRival,
         20 + overdue,
         20 + checks + overdue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lockword::Word word{0};
        CScriptedSteps steps(word, c.script);
        const std::uint64_t taken = lockword::WaitAndTake(word, steps, limit);
        EXPECT_EQ(taken, word.load());
        EXPECT_EQ(lockword::HolderOf(taken), CScriptedSteps::kWaiter);
        EXPECT_STREQ(NameOf(steps.Holder()), NameOf(c.takenFrom)) << "taken from";
        EXPECT_GE(steps.Elapsed(), c.earliest) << "taken too early";
        EXPECT_LE(steps.Elapsed(), c.latest) << "taken too late";
    }
}

}  // namespace
