// The trace object against a file system that fails it: missing folders, no
// write permission, a folder or a full device where the file should be, a
// write cut short, the file deleted, replaced or emptied under it, and a next
// file that cannot be made.
// In every case the host keeps running, every call returns, and the object
// either writes where the comments say or goes silent.
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "FifoPosix.h"
#include "TraceTestSupport.h"

namespace {

constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
constexpr unsigned kHangLimitSeconds = 120;

// A call that never returns ends the process with a message instead of
// leaving the test run hanging. Generous, and only ever a hang detector.
void ReportHang(int)
{
    static const char kMessage[] = "fault_tests: a trace call did not return\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(3);
}

void ArmHangAlarm()
{
    std::signal(SIGALRM, ReportHang);
    alarm(kHangLimitSeconds);
}

// What a folder holds: each entry's name with its size, or -1 for a folder.
using FolderState = std::map<std::string, long long>;

FolderState StateOf(const fs::path& folder)
{
    FolderState state;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const bool isFolder = entry.is_directory(error);
        state[entry.path().filename().string()] =
            isFolder ? -1 : static_cast<long long>(entry.file_size(error));
    }
    return state;
}

// Every kind of call a host makes, enough of them for a file switch if the
// object were still counting.
void UseEveryCall(CPreltaTrace* trace)
{
    for (int i = 0; i <= kMax; ++i) trace->Traceout(1 + i % 4, "T", "f.cpp", i, "after the fault");
    trace->Traceout(0, "T", "f.cpp", 0, "level 0");
    trace->Traceout(1, "", "", 0, "");
    (void)trace->GetTraceLevel();
    (void)trace->GetOutFilePath();
    trace->SetTraceLevel(trace->GetTraceLevel());
}

int RecordCount(CPreltaTrace* trace)
{
    return CPreltaTraceTestAccess::RecordCount(*trace);
}

class FaultTest : public TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        ArmHangAlarm();
    }
    void TearDown() override
    {
        alarm(0);
        TraceTest::TearDown();
    }

    // Expects a silent object: whatever the host calls, nothing on disk changes.
    void ExpectSilent(CPreltaTrace* trace, const fs::path& folder)
    {
        const FolderState before = StateOf(folder);
        UseEveryCall(trace);
        EXPECT_EQ(StateOf(folder), before);
    }

    std::string NumberedLine(int i) const
    {
        return "CRIT NUM num.cpp(line " + std::to_string(i) + "):  record " + std::to_string(i);
    }

    // Expects the lines of file to be the numbered records first, first + 1, ...
    void ExpectNumbered(const fs::path& file, int first, int count)
    {
        const std::vector<std::string> lines = ReadLines(file);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(count)) << file;
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(WithoutTimestamp(lines[i]), NumberedLine(first + i)) << file;
        }
    }
};

// A missing folder: silent from the start, and still silent when the folder
// appears later (a failed open is never retried), until destroy and instance.
TEST_F(FaultTest, MissingTraceOrLogFolder)
{
    const struct {
        const char* name;
        fs::path removed;
    } cases[] = {
        {"trace folder", LogFolder().parent_path()},
        {"Log folder", LogFolder()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(c.removed);
        CPreltaTrace* trace = Start();
        EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
        EXPECT_EQ(trace->GetTraceLevel(), 3);
        UseEveryCall(trace);
        EXPECT_FALSE(fs::exists(c.removed));

        fs::create_directories(LogFolder());
        ExpectSilent(trace, LogFolder());
        EXPECT_TRUE(fs::is_empty(LogFolder()));

        CPreltaTrace::destroy();
        TraceNumbered(Start(), 0, 1);
        ExpectNumbered(LogPath("trace_0.txt"), 0, 1);
        CPreltaTrace::destroy();
    }
}

constexpr int kCannotDropPrivileges = 77;
constexpr int kSwitched = 10;
constexpr int kNotSwitched = 11;
constexpr uid_t kNobody = 65534;

// Runs prepare and then body in a child process and returns body's result;
// prepare's result instead when it is not 0; -1 when the child did not exit.
int RunInChild(const std::function<int()>& prepare, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(kHangLimitSeconds);
        const int prepared = prepare();
        _exit(prepared != 0 ? prepared : body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs body in a child process that cannot write into folder: as root the
// child becomes the user nobody; otherwise it stays the current user.
// Returns body's result, or kCannotDropPrivileges when the child can still
// write into folder (or cannot reach it).
int RunWithoutWriteAccess(const fs::path& folder, const std::function<int()>& body)
{
    const auto dropPrivileges = [&folder] {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            return kCannotDropPrivileges;
        }
        if (access(folder.c_str(), W_OK) == 0 || access(folder.c_str(), R_OK | X_OK) != 0) {
            return kCannotDropPrivileges;
        }
        return 0;
    };
    return RunInChild(dropPrivileges, body);
}

// Without write permission on the Log folder no trace file can be created. An
// existing trace file the user may write is emptied and used, up to the
// switch; the next file cannot be created and the object goes silent.
TEST_F(FaultTest, LogFolderWithoutWritePermission)
{
    const struct {
        const char* name;
        bool traceFileExists;
    } cases[] = {
        {"no trace file", false},
        {"writable trace file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(LogFolder());
        fs::create_directories(LogFolder());
        if (c.traceFileExists) {
            std::ofstream(LogPath("trace_0.txt")) << "old content\n";
            fs::permissions(LogPath("trace_0.txt"), static_cast<fs::perms>(0666));
        }
        fs::permissions(LogFolder(), static_cast<fs::perms>(0555));
        const int result = RunWithoutWriteAccess(LogFolder(), [] {
            CPreltaTrace* trace = CPreltaTrace::instance("unprivileged");
            TraceNumbered(trace, 0, kMax + 1);  // the last one makes the switch
            UseEveryCall(trace);
            const bool switched = trace->GetOutFilePath().find("trace_1.txt") != std::string::npos;
            CPreltaTrace::destroy();
            return switched ? kSwitched : kNotSwitched;
        });
        fs::permissions(LogFolder(), fs::perms::owner_all, fs::perm_options::add);
        if (result == kCannotDropPrivileges) {
            GTEST_SKIP() << "no user here lacks write permission on " << LogFolder()
                         << " (as root the check runs as uid " << kNobody << ")";
        }
        if (c.traceFileExists) {
            ASSERT_EQ(result, kSwitched);
            ExpectNumbered(LogPath("trace_0.txt"), 0, kMax);
            EXPECT_EQ(StateOf(LogFolder()).size(), 1u);
        } else {
            ASSERT_EQ(result, kNotSwitched);
            EXPECT_TRUE(fs::is_empty(LogFolder()));
        }
    }
}

// A path that names a folder cannot be opened for writing: the object is
// silent and the folder is left as it was.
TEST_F(FaultTest, TracePathNamesAFolder)
{
    const struct {
        const char* value;
        fs::path folder;
        std::string path;
    } cases[] = {
        {"Log\\sub_0.txt", LogPath("sub_0.txt"), LogPath("sub_0.txt")},
        {"here_0.txt", Scratch() / "cwd" / "here_0.txt", "here_0.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        fs::create_directory(c.folder);
        WriteRunInfo(std::string("[TraceSet]\nTracePath=") + c.value + "\n");
        CPreltaTrace* trace = Start();
        EXPECT_EQ(trace->GetOutFilePath(), c.path);
        ExpectSilent(trace, c.folder.parent_path());
        EXPECT_TRUE(fs::is_directory(c.folder));
        EXPECT_TRUE(fs::is_empty(c.folder));
        CPreltaTrace::destroy();
    }
}

// Start-up reads RunInfo.ini only when it is a regular file: a FIFO would
// wait for a writer forever and /dev/zero never ends. Both give the defaults.
TEST_F(FaultTest, RunInfoThatIsNotARegularFile)
{
    const fs::path runInfo = ExecutableFolder() / "RunInfo.ini";
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(mkfifo(runInfo.c_str(), 0600), 0); },
        [&] { fs::create_symlink("/dev/zero", runInfo); },
    };
    for (const auto& make : makers) {
        fs::remove(runInfo);
        make();
        CPreltaTrace* trace = Start();
        EXPECT_EQ(trace->GetTraceLevel(), 3);
        EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
        CPreltaTrace::destroy();
    }
    fs::remove(runInfo);
}

// A trace file that is a FIFO opens without waiting for a reader: without one
// the open fails and the object is silent, with one the records go to it.
TEST_F(FaultTest, TraceFileThatIsAFifo)
{
    const fs::path traceFile = LogPath("trace_0.txt");
    ASSERT_EQ(mkfifo(traceFile.c_str(), 0600), 0);
    CPreltaTrace* trace = Start();  // would wait here for ever
    EXPECT_EQ(trace->GetOutFilePath(), traceFile.string());
    trace->Traceout(1, "T", "f.cpp", 1, "nobody reads this");
    EXPECT_EQ(RecordCount(trace), 0);
    CPreltaTrace::destroy();
    fs::remove(traceFile);

    TestFifo fifo(traceFile);
    ASSERT_TRUE(fifo.IsOpen());
    TraceNumbered(Start(), 0, 2);
    const std::string read = fifo.Drain();
    EXPECT_EQ(WithoutTimestamp(read.substr(0, read.find('\n'))), NumberedLine(0));
    EXPECT_EQ(std::count(read.begin(), read.end(), '\n'), 2);
}

// The descriptor this process has open on file; -1 when there is none.
int DescriptorOf(const fs::path& file)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        if (fs::read_symlink(entry.path(), error) == file)
            return std::stoi(entry.path().filename());
    }
    return -1;
}

// A close that fails silences the object: here the host closed the trace
// file's descriptor behind the library's back, so that closing it for
// SetOutFilePath fails. The object then opens nothing more.
TEST_F(FaultTest, FailedCloseSilences)
{
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 1);
    const int descriptor = DescriptorOf(LogPath("trace_0.txt"));
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(close(descriptor), 0);

    const std::string moved = LogPath("moved_0.txt");
    trace->SetOutFilePath(moved);
    EXPECT_EQ(trace->GetOutFilePath(), moved);
    ExpectSilent(trace, LogFolder());
    EXPECT_FALSE(fs::exists(moved));
}

// A destroy() that comes while another thread's instance() is still reading
// the start-up settings finds no object yet, and waits for nothing that the
// reading may wait for: the object is made only after the reading, whole, and
// is still there for the next destroy(). The start reads a large RunInfo.ini,
// and the library's opening of that file tells this thread that the start is
// under way.
TEST_F(FaultTest, DestroyDuringStartUpNeverMeetsAHalfStartedObject)
{
    WriteLargeRunInfo("TraceLevel=2\n");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, RunInfoPath().c_str(), IN_OPEN), 0);
    char events[4096];
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CPreltaTrace* created = nullptr;
        std::thread creator([&created] { created = CPreltaTrace::instance("creator"); });
        pollfd opened{watch, POLLIN, 0};
        ASSERT_EQ(poll(&opened, 1, -1), 1);
        CPreltaTrace::destroy();
        creator.join();
        EXPECT_EQ(CPreltaTraceTestAccess::Published(), created);
        EXPECT_EQ(created->GetTraceLevel(), 2);
        CPreltaTrace::destroy();
        EXPECT_EQ(CPreltaTraceTestAccess::Published(), nullptr);
        while (read(watch, events, sizeof events) > 0) {
        }
    }
    close(watch);
}

// Every write to /dev/full fails. The first record fails whole or in part
// (it is still counted), the object goes silent, and nothing else happens:
// the count stays below a switch, the link stays a link.
TEST_F(FaultTest, TraceFileLinkedToAFullDevice)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const struct {
        const char* name;
        std::size_t textLength;
    } cases[] = {
        {"short first record", 10},
        {"first record longer than the stream's buffer", 1 << 20},
    };
    fs::create_symlink("/dev/full", LogPath("trace_0.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPreltaTrace* trace = Start();
        trace->Traceout(1, "T", "f.cpp", 1, std::string(c.textLength, 'x'));
        EXPECT_EQ(RecordCount(trace), 1);
        ExpectSilent(trace, LogFolder());
        EXPECT_EQ(RecordCount(trace), 1);
        EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
        CPreltaTrace::destroy();
        EXPECT_TRUE(fs::is_symlink(LogPath("trace_0.txt")));
        EXPECT_EQ(StateOf(LogFolder()).size(), 1u);
    }
}

// The stream keeps the file it opened. A second link to the trace file lets
// the test see that file after its name is gone or taken by another file.
TEST_F(FaultTest, TraceFileDeletedOrReplacedWhileTracing)
{
    const struct {
        const char* name;
        void (*change)(const fs::path& traceFile);
        bool nameExistsAfterwards;
    } cases[] = {
        {"deleted", [](const fs::path& f) { fs::remove(f); }, false},
        {"replaced",
         [](const fs::path& f) {
             const fs::path replacement = f.parent_path() / "replacement.tmp";
             std::ofstream(replacement) << "replacement\n";
             fs::rename(replacement, f);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path traceFile = LogPath("trace_0.txt");
        const fs::path opened = Scratch() / "opened-trace-file";
        CPreltaTrace* trace = Start();
        TraceNumbered(trace, 0, 10);
        fs::create_hard_link(traceFile, opened);
        c.change(traceFile);
        TraceNumbered(trace, 10, kMax - 10 + 1);  // the last one makes the switch
        CPreltaTrace::destroy();

        // The records went on into the file that was open, none to the new name.
        ExpectNumbered(opened, 0, kMax);
        EXPECT_EQ(fs::exists(traceFile), c.nameExistsAfterwards);
        if (c.nameExistsAfterwards) {
            EXPECT_EQ(ReadLines(traceFile), std::vector<std::string>{"replacement"});
        }
        // The switch came after 3000 records as always.
        ExpectNumbered(LogPath("trace_1.txt"), kMax, 1);
        fs::remove_all(LogFolder());
        fs::create_directories(LogFolder());
        fs::remove(opened);
    }
}

// Emptied in place under the open file (as copy-and-truncate rotation does):
// the file is written in append mode, so the next record lands at the start
// of the emptied file, with no NUL bytes before it.
TEST_F(FaultTest, TraceFileEmptiedWhileTracing)
{
    const fs::path traceFile = LogPath("trace_0.txt");
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 10);
    fs::resize_file(traceFile, 0);
    TraceNumbered(trace, 10, 1);
    CPreltaTrace::destroy();

    const std::string content = ReadFileBytes(traceFile);
    EXPECT_EQ(content.find('\0'), std::string::npos);
    EXPECT_EQ(WithoutTimestamp(content), NumberedLine(10) + LineEnd());
}

// A write that fails part-way (here at the process's file size limit, as on
// a full disk) leaves the record's first part in the file. That record is
// still counted, and the object is silent from then on.
TEST_F(FaultTest, WriteFailsPartWayThroughARecord)
{
    // Records 0 to 9 take 58 bytes and 10 to 99 take 60: record 17 is cut after
    // 30 of its bytes.
    constexpr rlim_t kSizeLimit = 10 * 58 + 7 * 60 + 30;
    const int counted = RunInChild(
        [] {
            std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
            const rlimit limit{kSizeLimit, kSizeLimit};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 255;
        },
        [] {
            CPreltaTrace* trace = CPreltaTrace::instance("limited");
            TraceNumbered(trace, 0, 100);
            UseEveryCall(trace);
            const int count = RecordCount(trace);
            CPreltaTrace::destroy();
            return count;
        });
    ASSERT_NE(counted, 255) << "cannot set a file size limit";
    EXPECT_EQ(counted, 18) << "not silent after the cut record";

    const std::string content = ReadFileBytes(LogPath("trace_0.txt"));
    EXPECT_EQ(content.size(), kSizeLimit);
    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(counted));  // the whole ones and the part
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(WithoutTimestamp(lines[i]), NumberedLine(static_cast<int>(i)));
    }
    const std::string whole = NumberedLine(counted - 1);
    const std::string& cut = lines.back();
    const std::string part = cut.substr(std::min(kTimestampLength + 1, cut.size()));
    EXPECT_LT(cut.size(), kTimestampLength + 1 + whole.size());
    EXPECT_EQ(part, whole.substr(0, part.size()));
}

// When the file switch cannot open the next file the object goes silent: the
// full file stays as it is, the path names the file that failed, and the
// count is 0, so no later call switches again.
TEST_F(FaultTest, NextFileCannotBeCreated)
{
    const struct {
        const char* name;
        void (*obstruct)(const fs::path& nextFile);
        bool fullFileRemains;
    } cases[] = {
        {"next name is a folder", [](const fs::path& f) { fs::create_directory(f); }, true},
        {"next name is a link into a missing folder",
         [](const fs::path& f) { fs::create_symlink(f.parent_path() / "missing" / "x.txt", f); },
         true},
        {"Log folder removed", [](const fs::path& f) { fs::remove_all(f.parent_path()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(LogFolder());
        fs::create_directories(LogFolder());
        CPreltaTrace* trace = Start();
        TraceNumbered(trace, 0, kMax);
        c.obstruct(LogPath("trace_1.txt"));
        const FolderState obstructed = StateOf(LogFolder());

        TraceNumbered(trace, kMax, 1);  // switches, and the open fails
        EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_1.txt"));
        EXPECT_EQ(RecordCount(trace), 0);
        ExpectSilent(trace, LogFolder());
        EXPECT_EQ(RecordCount(trace), 0);
        EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_1.txt"));
        CPreltaTrace::destroy();

        EXPECT_EQ(StateOf(LogFolder()), obstructed);
        if (c.fullFileRemains) ExpectNumbered(LogPath("trace_0.txt"), 0, kMax);
    }
}

// Children forked while 4 threads write records. fork() waits until no thread
// is inside a trace call, so each child, whose only thread the forking one
// is, finds the lock free and the object between two records: it moves to a
// file of its own and traces there.
TEST_F(FaultTest, ChildForkedWhileOtherThreadsTraceCanTrace)
{
    constexpr int kChildren = 100;
    CPreltaTrace* trace = Start();
    std::atomic<bool> writing{true};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            while (writing) {
                trace->Traceout(2, "W", "writer.cpp", t, "from a writer");
                ++written;
            }
        });
    }
    while (written < 100) std::this_thread::yield();
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        const std::string ownFile = LogPath("child_" + std::to_string(i) + ".txt");
        const pid_t child = fork();
        if (child == 0) {
            alarm(kHangLimitSeconds / 2);  // before the parent's
            trace->SetOutFilePath(ownFile);
            trace->Traceout(1, "CHILD", "child.cpp", i, "from child " + std::to_string(i));
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    int hung = 0;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++hung;
    }
    writing = false;
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(hung, 0) << "children that did not finish their trace calls";
    for (int i = 0; i < kChildren; ++i) {
        const std::vector<std::string> lines =
            ReadLines(LogPath("child_" + std::to_string(i) + ".txt"));
        ASSERT_EQ(lines.size(), 1u) << "child " << i;
        EXPECT_EQ(WithoutTimestamp(lines[0]), "CRIT CHILD child.cpp(line " + std::to_string(i) +
                                                  "):  from child " + std::to_string(i));
    }
}

}  // namespace
