// Replaces the process's operator new, to show that in steady state neither a
// written nor a filtered record allocates, that an oversized record's memory
// is given back, and that start-up survives memory running out.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "PreltaTraceC.h"
#include "TraceTestSupport.h"

namespace {

std::atomic<long> allocationCount{0};
// The bytes the heap holds for operator new, as malloc rounds them.
std::atomic<long> heldBytes{0};
// Allocations that still succeed before every further one fails, or -1.
std::atomic<long> allocationsLeft{-1};
// Allocations that still succeed before one fails and the rest succeed, or -1.
std::atomic<long> allocationsBeforeOneFailure{-1};

// Takes one from counter unless it is -1; true when it was 0.
bool CountDown(std::atomic<long>& counter, long afterZero)
{
    long left = counter.load();
    while (left >= 0 && !counter.compare_exchange_weak(left, left == 0 ? afterZero : left - 1)) {
    }
    return left == 0;
}

void* CountedAllocation(std::size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    const bool outOfMemory = CountDown(allocationsLeft, 0);
    if (CountDown(allocationsBeforeOneFailure, -1) || outOfMemory) return nullptr;
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory != nullptr) heldBytes.fetch_add(static_cast<long>(malloc_usable_size(memory)));
    return memory;
}

void Release(void* memory)
{
    if (memory != nullptr) heldBytes.fetch_sub(static_cast<long>(malloc_usable_size(memory)));
    std::free(memory);
}

}  // namespace

// Every plain and array form the library could reach; the aligned forms are
// left to the standard library, which the trace object never needs.
void* operator new(std::size_t size)
{
    if (void* memory = CountedAllocation(size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* memory = CountedAllocation(size)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void operator delete(void* memory) noexcept
{
    Release(memory);
}
void operator delete[](void* memory) noexcept
{
    Release(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    Release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    Release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    Release(memory);
}

namespace {

struct Record {
    int level;
    std::string tag;
    std::string sourceFile;
    int line;
    std::string text;
};

// Records of several shapes and lengths, source files longer than a short
// string holds inline, written at the default level 3 or dropped by it.
const Record kRecords[] = {
    {1, "CORE", "D:\\src\\core\\scheduler_queue.cpp", 42, "queue empty"},
    {2, "NET", "/home/dev/project/src/net/connection.cpp", -7, std::string(300, 'x')},
    {3, "", "worker", 0, ""},
    {3, "A_LONGER_TAG_THAN_SSO", "C:\\a\\b\\c\\d\\e\\f\\g\\h\\i.cpp", 2147483647, "done"},
    {4, "CORE", "D:\\src\\core\\scheduler_queue.cpp", 43, "dropped by the level"},
    {0, "CORE", "D:\\src\\core\\scheduler_queue.cpp", 44, "level 0 is never written"},
    {-3, "ODD", "odd.cpp", 1, "a level without a name"},
};

class AllocationTest : public TraceTest
{
protected:
    // Operator new calls made by count passes over records through trace.
    static long AllocationsOf(CPreltaTrace* trace, const Record* first, const Record* last,
                              int passes)
    {
        const long before = allocationCount.load();
        for (int pass = 0; pass < passes; ++pass) {
            for (const Record* record = first; record != last; ++record) {
                trace->Traceout(record->level, record->tag, record->sourceFile, record->line,
                                record->text);
            }
        }
        return allocationCount.load() - before;
    }

    // Starts the object once for each of start-up's allocations in turn, that
    // one failing and the later ones succeeding again, and hands each started
    // object to check before it is destroyed.
    template <typename Check>
    void StartWithEachAllocationFailingOnce(Check check)
    {
        bool failed = true;
        for (long allowed = 0; failed; ++allowed) {
            SCOPED_TRACE("allocations before the failed one: " + std::to_string(allowed));
            CPreltaTrace* trace = nullptr;
            allocationsBeforeOneFailure = allowed;
            EXPECT_NO_THROW(trace = Start());
            failed = allocationsBeforeOneFailure.exchange(-1) == -1;
            ASSERT_NE(trace, nullptr);
            check(trace);
            CPreltaTrace::destroy();
        }
    }
};

TEST_F(AllocationTest, CounterSeesTheLibrarysAllocations)
{
    const long before = allocationCount.load();
    Start();
    EXPECT_GT(allocationCount.load(), before);
}

TEST_F(AllocationTest, SteadyStateRecordsAllocateNothing)
{
    CPreltaTrace* trace = Start();
    ASSERT_EQ(trace->GetTraceLevel(), 3);
    // One pass brings the line buffer to its largest size and the local time
    // to its first conversion; after that every record reuses what exists.
    AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 1);
    for (const Record& record : kRecords) {
        EXPECT_EQ(AllocationsOf(trace, &record, &record + 1, 200), 0)
            << "level " << record.level << " from " << record.sourceFile;
    }
    EXPECT_EQ(AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 100), 0)
        << "records of mixed shapes";
    // Stayed within the first file: no switch was counted above.
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 5u * (1 + 200 + 100));
}

// Eight threads trace records of every shape at once, so that the records
// of threads that arrive together go out in shared writes: those allocate
// nothing either.
TEST_F(AllocationTest, RecordsOfThreadsThatShareWritesAllocateNothing)
{
    constexpr int kThreads = 8;
    constexpr int kPasses = 60;
    CPreltaTrace* trace = Start();
    AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 1);
    std::atomic<int> ready{0};
    std::atomic<int> done{0};
    std::atomic<long> before{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            if (++ready == kThreads) before = allocationCount.load();
            while (ready < kThreads || before == 0) std::this_thread::yield();
            AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), kPasses);
            ++done;
        });
    }
    while (done < kThreads) std::this_thread::yield();
    const long allocations = allocationCount.load() - before;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(allocations, 0);
    // Stayed within the first file: no switch was counted above.
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 5u * (1 + kThreads * kPasses));
}

// The C functions hand the host's strings on as they are: neither a written
// nor a dropped record allocates, though its pieces are longer than a short
// string holds inline.
TEST_F(AllocationTest, RecordsOfTheCFunctionsAllocateNothing)
{
    CPreltaTrace* trace = Start();
    AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 1);
    const struct {
        const char* what;
        void (*trace)(const Record&);
    } cases[] = {
        {"prelta_traceout",
         [](const Record& r) {
             prelta_traceout(r.level, r.tag.c_str(), r.sourceFile.c_str(), r.line, r.text.c_str());
         }},
        {"prelta_traceout_n",
         [](const Record& r) {
             prelta_traceout_n(r.level, r.tag.data(), r.tag.size(), r.sourceFile.data(),
                               r.sourceFile.size(), r.line, r.text.data(), r.text.size());
         }},
    };
    for (const auto& c : cases) {
        for (const Record& record : kRecords) {
            const long before = allocationCount.load();
            for (int pass = 0; pass < 100; ++pass) c.trace(record);
            EXPECT_EQ(allocationCount.load() - before, 0)
                << c.what << ", level " << record.level << " from " << record.sourceFile;
        }
    }
    // Stayed within the first file: no switch was counted above.
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 5u * (1 + 2 * 100));
}

// Records whose pieces are valid UTF-8 beyond ASCII, need repairing, or mix
// code page 1252 bytes with UTF-8.
const Record kNonAsciiRecords[] = {
    {1, "MA\xC3\x9F",
     "/src/Gr\xC3\xB6\xC3\x9F"
     "e.cpp",
     5,
     "Gr\xC3\xB6\xC3\x9F"
     "e"},
    {2, "\xFF", "/src/\xC3/a\xE2\x82.cpp", 6, std::string(300, '\x80')},
    {3, "T",
     "C:\\src\\Gr\xF6\xDF"
     "e.cpp",
     7,
     "Gr\xF6\xDF"
     "e / Gr\xC3\xB6\xC3\x9F"
     "e"},
};

// In UTF-8 mode the pieces that need a change are made in buffers that are
// reused as the line buffer is.
TEST_F(AllocationTest, SteadyStateUtf8RecordsAllocateNothing)
{
    WriteRunInfo("[TraceSet]\nTraceEncoding=UTF-8\n");
    CPreltaTrace* trace = Start();
    ASSERT_EQ(trace->GetTraceLevel(), 3);
    AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 1);
    AllocationsOf(trace, std::begin(kNonAsciiRecords), std::end(kNonAsciiRecords), 1);
    for (const Record& record : kNonAsciiRecords) {
        EXPECT_EQ(AllocationsOf(trace, &record, &record + 1, 200), 0)
            << "level " << record.level << " from " << record.sourceFile;
    }
    EXPECT_EQ(AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 100), 0)
        << "records of mixed shapes";
    EXPECT_EQ(AllocationsOf(trace, std::begin(kNonAsciiRecords), std::end(kNonAsciiRecords), 100),
              0)
        << "records beyond ASCII";
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 5u * (1 + 100) + 3u * (1 + 200 + 100));
}

// With TraceReload the records look at RunInfo.ini once a second, written
// and dropped ones alike; an unchanged file is not read, so nothing is
// allocated. The records run over two changes of the second, slowly enough
// to stay within the first file.
TEST_F(AllocationTest, SteadyStateRecordsWithTraceReloadAllocateNothing)
{
    WriteRunInfo("[TraceSet]\nTraceReload=1\n");
    CPreltaTrace* trace = Start();
    AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 1);
    const std::time_t start = std::time(nullptr);
    long allocations = 0;
    long passes = 0;
    for (; std::time(nullptr) < start + 2; ++passes) {
        allocations += AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(allocations, 0) << "over " << passes << " passes";
    EXPECT_EQ(trace->GetTraceLevel(), 3);
}

// Stamps to the millisecond make the text of each new second in place, as
// those to the second do: records across two turns of the second, with and
// without UTF-8, allocate nothing.
TEST_F(AllocationTest, SteadyStateMillisecondRecordsAllocateNothing)
{
    for (const char* runInfo :
         {"[TraceSet]\nTraceTime=ms\n", "[TraceSet]\nTraceTime=ms\nTraceEncoding=UTF-8\n"}) {
        SCOPED_TRACE(runInfo);
        WriteRunInfo(runInfo);
        CPreltaTrace* trace = Start();
        AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 1);
        AllocationsOf(trace, std::begin(kNonAsciiRecords), std::end(kNonAsciiRecords), 1);
        const std::time_t start = std::time(nullptr);
        long allocations = 0;
        int passes = 0;
        // Past two turns of the second, a pass every 10 ms, within one file.
        while (std::time(nullptr) < start + 2 && passes < 340) {
            allocations += AllocationsOf(trace, std::begin(kRecords), std::end(kRecords), 1);
            allocations +=
                AllocationsOf(trace, std::begin(kNonAsciiRecords), std::end(kNonAsciiRecords), 1);
            ++passes;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(std::time(nullptr), start + 2) << "the records did not reach two new seconds";
        EXPECT_EQ(allocations, 0) << passes << " passes";
        CPreltaTrace::destroy();
    }
}

// Records in UTF-16 that fit the draft, with and without UTF-8 mode: beyond
// ASCII, outside the BMP, an unpaired surrogate, a source file longer than a
// short string holds inline. Their pieces are made on the caller's stack, and
// neither the C function nor the class's overload allocates.
TEST_F(AllocationTest, Utf16RecordsThatFitTheDraftAllocateNothing)
{
    const std::u16string sample = u"\u0141\u00F3d\u017A \u6771\u4EAC \u03A9 \u2713 \U0001D11E";
    const std::u16string records[][3] = {
        {u"CORE", u"D:\\src\\core\\scheduler_queue.cpp", u"queue empty"},
        {sample, u"/home/dev/project/src/" + sample + u".cpp", sample},
        {u"T", u"f.cpp", std::u16string(300, u'\u00F3')},
        {u"T\xD834", u"f.cpp", u"a\xDD1E"},
    };
    for (const char* runInfo : {"", "[TraceSet]\nTraceEncoding=UTF-8\n"}) {
        SCOPED_TRACE(runInfo);
        CPreltaTrace::destroy();
        WriteRunInfo(runInfo);
        CPreltaTrace* trace = Start();
        const auto traceAll = [&] {
            for (const auto& record : records) {
                prelta_traceout_utf16_n(1, record[0].data(), record[0].size(), record[1].data(),
                                        record[1].size(), 2, record[2].data(), record[2].size());
                trace->Traceout(1, record[0], record[1], 3, record[2]);
            }
        };
        traceAll();  // the first local-time conversion
        const long before = allocationCount.load();
        for (int pass = 0; pass < 100; ++pass) traceAll();
        EXPECT_EQ(allocationCount.load() - before, 0);
        EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 2u * 4u * 101u);
    }
}

// A record far larger than any other leaves its memory to the heap once it
// is written, instead of keeping it for the rest of the run: one built in the
// line buffer, and in UTF-8 mode one whose text had to be repaired.
TEST_F(AllocationTest, OversizedRecordGivesItsMemoryBack)
{
    struct Case {
        const char* runInfo;
        const char* usualText;
        std::size_t oversizedLength;
        char oversizedByte;
    };
    const Case cases[] = {
        {"", "a record of the usual size", 16u << 20, 'x'},
        {"[TraceSet]\nTraceEncoding=UTF-8\n", "a record \xFF of the usual size", 4u << 20, '\x80'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runInfo);
        CPreltaTrace::destroy();
        WriteRunInfo(c.runInfo);
        CPreltaTrace* trace = Start();
        trace->Traceout(1, "T", "f", 1, c.usualText);
        const std::string text(c.oversizedLength, c.oversizedByte);
        const long before = heldBytes.load();
        trace->Traceout(1, "T", "f", 2, text);
        EXPECT_LT(heldBytes.load() - before, 1L << 20);
        trace->Traceout(1, "T", "f", 3, c.usualText);
        EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 3u);
    }
}

// Memory runs out at each of start-up's allocations in turn, and stays out
// until instance() returns. No exception reaches the host, and the object is
// either started as configured or silent with the default level and no path:
// never half-started, and a later start after destroy() is whole.
TEST_F(AllocationTest, StartUpWithoutMemoryLeavesAWholeObject)
{
    WriteRunInfo("[TraceSet]\nTraceLevel=2\nTracePath=Log\\configured_0.txt\n");
    const std::string configured = LogPath("configured_0.txt");
    bool ranOut = true;
    for (long allowed = 0; ranOut; ++allowed) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        CPreltaTrace* trace = nullptr;
        allocationsLeft = allowed;
        EXPECT_NO_THROW(trace = Start());
        ranOut = allocationsLeft.exchange(-1) == 0;
        ASSERT_NE(trace, nullptr);
        const int level = trace->GetTraceLevel();
        const std::string path = trace->GetOutFilePath();
        trace->Traceout(1, "T", "f", 1, "x");
        if (level == 2) {
            EXPECT_EQ(path, configured);
            EXPECT_EQ(ReadLines(configured).size(), 1u);
        } else {
            EXPECT_TRUE(ranOut);
            EXPECT_EQ(level, 3);
            EXPECT_EQ(path, "");
            // The open may have made the file before memory ran out.
            EXPECT_TRUE(!fs::exists(configured) || fs::is_empty(configured));
        }
        CPreltaTrace::destroy();
        fs::remove(configured);
    }
    EXPECT_EQ(Start()->GetTraceLevel(), 2);
}

// One of start-up's allocations fails, in turn, and the later ones succeed
// again: whatever start-up could not make, the object neither throws nor
// uses it, and a record it writes is whole.
TEST_F(AllocationTest, OneFailedStartUpAllocationLeavesAWholeObject)
{
    WriteRunInfo("[TraceSet]\nTraceLevel=2\nTracePath=Log\\configured_0.txt\n");
    const std::string configured = LogPath("configured_0.txt");
    StartWithEachAllocationFailingOnce([&](CPreltaTrace* trace) {
        trace->Traceout(1, "T", "f", 1, "x");
        if (trace->GetTraceLevel() == 2) {
            EXPECT_EQ(trace->GetOutFilePath(), configured);
            const std::vector<std::string> lines = ReadLines(configured);
            EXPECT_LE(lines.size(), 1u);
            for (const std::string& line : lines)
                EXPECT_EQ(WithoutTimestamp(line), "CRIT T f(line 1):  x");
        } else {
            EXPECT_EQ(trace->GetTraceLevel(), 3);
            EXPECT_EQ(trace->GetOutFilePath(), "");
        }
        fs::remove(configured);
    });
}

// The same with TraceMaxFiles and TraceEncoding set: an object that starts
// as configured has both, with its bound of one file and its UTF-8 line, and
// one that cannot is silent with the defaults, never configured by halves.
TEST_F(AllocationTest, OneFailedStartUpAllocationLeavesBothKeysOrNeither)
{
    constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
    WriteRunInfo(
        "[TraceSet]\nTraceLevel=2\nTracePath=Log\\configured_0.txt\nTraceMaxFiles=1\n"
        "TraceEncoding=UTF-8\n");
    StartWithEachAllocationFailingOnce([&](CPreltaTrace* trace) {
        TraceNumbered(trace, 0, kMax);
        trace->Traceout(1, "T", "f", 1, "\xFF");  // into configured_1.txt
        if (trace->GetTraceLevel() == 2) {
            EXPECT_FALSE(fs::exists(LogPath("configured_0.txt")));
            const std::vector<std::string> lines = ReadLines(LogPath("configured_1.txt"));
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(WithoutTimestamp(lines[0]), "CRIT T f(line 1):  \xEF\xBF\xBD");
        } else {
            EXPECT_EQ(trace->GetTraceLevel(), 3);
            EXPECT_EQ(trace->GetOutFilePath(), "");
        }
        for (const char* name : {"configured_0.txt", "configured_1.txt"}) fs::remove(LogPath(name));
    });
}

// Memory runs out just when a file is full: the switch cannot name the next
// file, so the record is dropped and nothing else changes. The next record,
// with memory back, makes the switch and is the next file's first line.
TEST_F(AllocationTest, SwitchWithoutMemoryIsTriedAgainByTheNextRecord)
{
    constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, kMax);
    allocationsLeft = 0;
    EXPECT_NO_THROW(trace->Traceout(1, "T", "f", 1, "dropped"));
    allocationsLeft = -1;
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
    EXPECT_EQ(CPreltaTraceTestAccess::RecordCount(*trace), kMax);

    trace->Traceout(1, "T", "f", 2, "after the memory came back");
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_1.txt"));
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), static_cast<std::size_t>(kMax));
    const std::vector<std::string> next = ReadLines(LogPath("trace_1.txt"));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(WithoutTimestamp(next[0]), "CRIT T f(line 2):  after the memory came back");
}

// A record too large for its draft whose line cannot be built for want of
// memory is dropped, and counts as a written one does: the file still
// switches after FILE_MAX_RECORD_COUNT records.
TEST_F(AllocationTest, RecordWhoseLineCannotBeBuiltCounts)
{
    constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, kMax - 1);
    const std::string oversized(1u << 20, 'x');
    allocationsLeft = 0;
    EXPECT_NO_THROW(trace->Traceout(1, "T", "f", 1, oversized));
    allocationsLeft = -1;
    EXPECT_EQ(CPreltaTraceTestAccess::RecordCount(*trace), kMax);
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), static_cast<std::size_t>(kMax - 1));

    trace->Traceout(1, "T", "f", 2, "the next file's first");
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_1.txt"));
    EXPECT_EQ(ReadLines(LogPath("trace_1.txt")).size(), 1u);
}

// With TraceKeepRuns and TraceMaxFiles, each allocation of a switch fails
// once in turn (the next name, the folder's listing, the new name, the
// removals): the record call never throws, the full file before it is never
// emptied or removed, and the object either goes on in the next file or is
// silent.
TEST_F(AllocationTest, KeptRunsSwitchWithoutMemoryEmptiesNothing)
{
    constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\nTraceMaxFiles=2\n");
    bool failed = true;
    for (long allowed = 0; failed; ++allowed) {
        SCOPED_TRACE("allocations before the failed one: " + std::to_string(allowed));
        CPreltaTrace* trace = Start();
        TraceNumbered(trace, 0, kMax);
        const std::string full = trace->GetOutFilePath();
        const std::string tag = "T", file = "f", text = "after the switch";
        allocationsBeforeOneFailure = allowed;
        EXPECT_NO_THROW(trace->Traceout(1, tag, file, 1, text));
        failed = allocationsBeforeOneFailure.exchange(-1) == -1;
        trace->Traceout(1, "T", "f", 2, "after the memory came back");
        const std::string next = trace->GetOutFilePath();
        CPreltaTrace::destroy();
        EXPECT_EQ(ReadLines(full).size(), static_cast<std::size_t>(kMax));
        if (next != full) {
            for (const std::string& line : ReadLines(next)) {
                EXPECT_EQ(WithoutTimestamp(line).substr(0, 14), "CRIT T f(line ") << line;
            }
        }
    }
}

// SetOutFilePath without memory for the new path keeps the old path and file:
// GetOutFilePath() still names the file the records go to.
TEST_F(AllocationTest, SetOutFilePathWithoutMemoryKeepsThePathAndFile)
{
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 2);
    const std::string moved =
        (Scratch() / "a path longer than a string holds inline_0.txt").string();
    allocationsLeft = 0;
    EXPECT_NO_THROW(trace->SetOutFilePath(moved));
    allocationsLeft = -1;
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
    TraceNumbered(trace, 2, 1);
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 3u);
    EXPECT_FALSE(fs::exists(moved));

    trace->SetOutFilePath(moved);
    EXPECT_EQ(trace->GetOutFilePath(), moved);
    TraceNumbered(trace, 3, 1);
    EXPECT_EQ(ReadLines(moved).size(), 1u);
}

// Whichever allocation fails, an object that could not make its lock writes
// nothing, unsynchronised as it would be: it is silent, with no path, and
// SetOutFilePath leaves it so.
TEST_F(AllocationTest, ObjectWithoutItsLockIsSilent)
{
    WriteRunInfo("[TraceSet]\nTraceLevel=2\n");
    const std::string moved = (Scratch() / "moved_0.txt").string();
    bool sawNoLock = false;
    StartWithEachAllocationFailingOnce([&](CPreltaTrace* trace) {
        if (!CPreltaTraceTestAccess::HasLock(*trace)) {
            sawNoLock = true;
            trace->Traceout(1, "T", "f", 1, "x");
            trace->SetOutFilePath(moved);
            trace->Traceout(1, "T", "f", 2, "x");
            EXPECT_EQ(trace->GetOutFilePath(), "");
            EXPECT_TRUE(!fs::exists(LogPath("trace_0.txt")) ||
                        fs::is_empty(LogPath("trace_0.txt")));
            EXPECT_FALSE(fs::exists(moved));
        }
        fs::remove(LogPath("trace_0.txt"));
    });
    EXPECT_TRUE(sawNoLock) << "no failed allocation took the lock";
}

}  // namespace
