// The count of dropped records between two looks at the clock, per thread.
#include "platform/Platform.h"

namespace prelta::platform {

namespace {

// The initial-exec model reaches the count without a call, also from the
// shared library; a library loaded later takes it from the static surplus
// that the loader keeps for that.
__attribute__((tls_model("initial-exec"))) thread_local unsigned droppedRecords = 0;

}  // namespace

bool CountDroppedRecord()
{
    if (++droppedRecords < kDroppedRecordsPerLook) return false;
    droppedRecords = 0;
    return true;
}

}  // namespace prelta::platform
