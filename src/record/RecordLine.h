#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "record/TimeStamp.h"
#include "crash/UtcOffset.h"
#include "record/Utf8Encoder.h"

// A record's line,
//   [2008-07-01 09:05:07] WARN CORE worker(line 42):  queue empty\n
// is built in two steps, so that the trace object's lock is held only for the
// second: a draft of everything after the time stamp, made before the record
// takes the lock, and then, under the lock, the stamp of the current second
// put in front of it. With TraceTime=ms the stamp has the milliseconds and
// the offset from UTC (TimeStamp.h), and the rest of its text is still made
// once per second.
//
// Every "\n" of the line, its end and any inside the tag, file name or text,
// is written as the line end: "\r\n" gives the bytes a text-mode stream writes
// on Windows.
//
// The tag, source file and text are the host's bytes, or in UTF-8 mode
// (CRecordLine::UseUtf8) their UTF-8 text (CUtf8Encoder), so that the whole
// line is valid UTF-8.
namespace prelta {

// The arguments of one Traceout call.
struct RecordFields {
    int level;
    std::string_view tag;
    std::string_view sourceFile;
    int line;
    std::string_view text;
    // The pieces are in the file's encoding already (CFileText made them from
    // UTF-16 or declared UTF-8): UTF-8 mode takes them as they are.
    bool inFileEncoding = false;
};

// The room in front of a line's body in its draft, for the longest stamp.
constexpr std::size_t kStampRoom = 48;

// The draft of one record's line, on the caller's stack. An ordinary record
// is written into it at once, behind room for the stamp. A record too large
// for it, and in UTF-8 mode one whose pieces are not all ASCII (which the
// encoder's shared buffers convert), is left to CRecordLine, which builds it
// in its shared buffer.
class CRecordDraft
{
public:
    CRecordDraft(const RecordFields& fields, std::string_view lineEnd, bool utf8 = false);

    CRecordDraft(const CRecordDraft&) = delete;
    CRecordDraft& operator=(const CRecordDraft&) = delete;

    // Asks the processor for the draft and its line's first bytes, for a
    // writer that will copy the lines of several threads' drafts: their
    // cache lines then move from those threads' processors together, not
    // one after another.
    void Prefetch() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(_buffer + kStampRoom);
        __builtin_prefetch(_buffer + kStampRoom + 64);
    }

private:
    friend class CRecordLine;

    static constexpr std::size_t kSize = 1024;

    const RecordFields& _fields;
    std::string_view _lineEnd;
    char* _bodyEnd;  // null when the record was left to CRecordLine
    char _buffer[kSize];
};

// What the records of one trace object share, used under its lock: the text
// of the current second's time stamp, made once per second, the buffer of the
// records a draft leaves to it, and in UTF-8 mode the encoder. The buffers
// are reused, so that tracing allocates nothing once they have grown.
class CRecordLine
{
public:
    using Clock = platform::ClockTime (*)();

    // Before the first record: the pieces from the host are written as UTF-8.
    void UseUtf8() { _utf8.emplace(); }
    bool UsesUtf8() const { return _utf8.has_value(); }

    // Before the first record: time stamps to the millisecond with the offset
    // from UTC, each record reading clock (a test gives a clock of its own).
    void UseMilliseconds(Clock clock = platform::CurrentClockTime)
    {
        _millisecondClock.store(clock, std::memory_order_relaxed);
    }

    // Whether the stamps have the milliseconds and the offset, and the offset
    // from UTC, in seconds east of it, of the second last stamped. The offset
    // is kept where a crash handler reads it without a lock (crash/UtcOffset.h).
    bool StampsMilliseconds() const
    {
        return _millisecondClock.load(std::memory_order_relaxed) != nullptr;
    }
    static int StampOffsetSeconds() { return static_cast<int>(crash::KeptUtcOffset()); }

    // The whole line of draft's record, stamped with the calendar time now,
    // or with milliseconds from a reading of the clock made here; valid while
    // draft lives and until the next call. Throws std::bad_alloc when a
    // buffer cannot grow.
    std::string_view Stamp(CRecordDraft& draft, std::time_t now);
    // The same line in two pieces, the stamp here and the rest where it was
    // built, for a writer that copies them into a buffer of its own: the
    // draft is left as it was. Valid as the line of Stamp is.
    struct StampedLine {
        std::string_view stamp;
        char* rest;
        std::size_t restSize;

        std::size_t Size() const { return stamp.size() + restSize; }
        // The whole line in one piece: the stamp put in the room in front of
        // the rest, as Stamp puts it.
        std::string_view Joined() const;
    };
    StampedLine StampApart(CRecordDraft& draft, std::time_t now);

    // Drops an oversized buffer once its record is written, so that one huge
    // record does not keep its memory for the rest of the run. Only a record
    // built here, not in its draft, can have grown one.
    void Trim()
    {
        if (_trimDue) TrimBuffers();
    }

private:
    static constexpr std::size_t kKeptBufferCapacity = 64 * 1024;

    // Out of line, so that Trim, which every record calls, needs no frame.
    [[gnu::noinline]] void TrimBuffers();
    StampedLine StampPieces(CRecordDraft& draft, std::time_t now);
    // The line after its stamp, of a record too large for its draft or one
    // to convert: rare, and kept out of the record path's code.
    struct Rest {
        char* start;
        std::size_t size;
    };
    [[gnu::noinline]] Rest BuildInBuffer(const CRecordDraft& draft);
    // The stamp's text of a new second, in either form.
    [[gnu::noinline]] void MakeSecondStamp(std::time_t second);
    [[gnu::noinline]] void MakeMillisecondStamp(std::time_t second);

    std::string _buffer;
    bool _trimDue = false;  // a record was built in the buffers since the last trim
    std::time_t _stampSecond = -1;
    char _stamp[kLongestTimestamp + 1] = {};
    std::size_t _stampLength = 0;
    // Where the milliseconds go in _stamp, in the form that has them.
    std::size_t _millisecondsAt = 0;
    std::atomic<Clock> _millisecondClock{nullptr};
    std::optional<CUtf8Encoder> _utf8;
};

}  // namespace prelta
