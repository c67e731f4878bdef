// The count of dropped records between two looks at the clock, shared by the
// threads: a relaxed load and store, so that a count lost to another thread
// only delays a look.
#include <atomic>

#include "platform/Platform.h"

namespace prelta::platform {

namespace {

// A cache line of its own, so that the count shares none with the object.
alignas(64) std::atomic<unsigned> droppedRecords{0};

}  // namespace

bool CountDroppedRecord()
{
    const unsigned count = droppedRecords.load(std::memory_order_relaxed) + 1;
    const bool looks = count >= kDroppedRecordsPerLook;
    droppedRecords.store(looks ? 0 : count, std::memory_order_relaxed);
    return looks;
}

}  // namespace prelta::platform
