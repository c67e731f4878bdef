// Counts the process's calls of operator new around runs of records, to show
// that in steady state neither a written nor a filtered record allocates.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "TraceTestSupport.h"

namespace {

std::atomic<long> allocationCount{0};

void* CountedAllocation(std::size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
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
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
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

}  // namespace
