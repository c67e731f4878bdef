/*
 * Describes the time stamp setting with a sample made by sending a fixed record through the
 * library's own draft and record line, so the sample has the form the setting gives. TimeStampText
 * picks the words and hands the same setting to SampleLine.
 */
#include "SampleLine.h"

#include <string_view>

#include "platform/Platform.h"
#include "record/RecordLine.h"

namespace {

// The example record of the documentation, stamped by the library's own
// record line at this moment.
std::string SampleLine(bool milliseconds)
{
    const std::string tag = "CORE";
    const std::string sourceFile = "D:\\src\\core\\worker";
    const std::string text = "queue empty";
    const prelta::RecordFields fields{3, tag, sourceFile, 42, text};
    prelta::platform::PrepareLocalTime();
    prelta::CRecordLine record;
    // The form of the stamp has to be chosen before Stamp builds the line.
    if (milliseconds) record.UseMilliseconds();
    prelta::CRecordDraft draft(fields, prelta::platform::kLineEnd);
    std::string_view line = record.Stamp(draft, prelta::platform::CurrentTime());
    // The draft was given the platform's line end, which is cut off here because TimeStampText
    // ends the line itself.
    line.remove_suffix(prelta::platform::kLineEnd.size());
    return std::string(line);
}

}  // namespace

std::string TimeStampText(const prelta::StartupSettings& settings)
{
    const std::string what = settings.timeWithMilliseconds
                                 ? "to the millisecond, with the offset from UTC"
                                 : "local time to the second (not TraceTime=ms)";
    return "time stamps: " + what + ": " + SampleLine(settings.timeWithMilliseconds) + "\n";
}
