/*
 * Prepares and clears the folders around each test and offers helpers that write settings, produce
 * records and read trace files back. SetUp builds a scratch folder, settles where application data
 * goes and enters the scratch current folder; TearDown undoes this in the order that lets the
 * folders be removed. Both rely on _traceFolder, from which LogFolder derives the path, and on
 * _previousFolder. The free functions build or take apart the names, levels and time stamps that
 * tests compare with the library's output. Platform differences come in through functions such as
 * ProcessId and LocalTimeOf.
 */
#include "TraceTestSupport.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

fs::path TraceTest::RunInfoPath()
{
    return ExecutableFolder() / "RunInfo.ini";
}

void TraceTest::SetUp()
{
    // An object left over from before would still belong to the earlier folders.
    CPreltaTrace::destroy();
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process number keeps apart copies of the program that run the same test at once.
    _scratch = fs::temp_directory_path() / ("preltatrace-" + std::to_string(ProcessId()) + "-" +
                                            test->test_suite_name() + "-" + test->name());
    fs::remove_all(_scratch);
    if (!UseSystemAppDataFolder()) {
        // A failed assertion leaves SetUp here, with _previousFolder still empty; TearDown checks
        // for that.
        ASSERT_TRUE(UseAppDataFolder(_scratch / "appdata"));
    }
    fs::create_directories(_scratch / "cwd");
    fs::remove(RunInfoPath());
    _previousFolder = fs::current_path();
    fs::current_path(_scratch / "cwd");
}

void TraceTest::TearDown()
{
    CPreltaTrace::destroy();
    RestoreAppDataFolder();
    fs::remove(RunInfoPath());
    std::error_code ignored;
    // The scratch folder is left before it is removed, since Windows does not remove a process's
    // current folder.
    if (!_previousFolder.empty()) fs::current_path(_previousFolder, ignored);
    // A test may have taken rights away from the Log folder; without them remove_all could not
    // empty it.
    fs::permissions(LogFolder(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(_traceFolder, ignored);
    fs::remove_all(_scratch, ignored);
}

void TraceTest::WriteRunInfo(const std::string& text)
{
    std::ofstream(RunInfoPath(), std::ios::binary) << text;
}

void TraceTest::WriteLargeRunInfo(const std::string& settings)
{
    const std::string filler = "filler=0123456789 abcdefghijklmnopqrstuvwxyz\n";
    std::ofstream file(RunInfoPath(), std::ios::binary);
    file << "[Other]\n";
    // Each filler line has 45 bytes, so 186414 lines are written to reach 8 MiB (8388608 bytes).
    for (std::size_t size = 0; size < (8u << 20); size += filler.size()) file << filler;
    file << "[TraceSet]\n" << settings;
}

bool TraceTest::UseAppDataFolder(const fs::path& folder)
{
    const fs::path traceFolder = folder / "Corvane" / "Tessivo";
    fs::create_directories(traceFolder / "Log");
    if (!RedirectAppDataFolder(folder)) return false;
    // Set only after the redirection worked, so that on failure LogFolder still names the earlier
    // place.
    _traceFolder = traceFolder;
    return true;
}

bool TraceTest::UseSystemAppDataFolder()
{
    fs::path appData;
    if (!SystemAppDataFolder(appData)) return false;
    _traceFolder = appData / "Corvane" / "Tessivo";
    fs::remove_all(_traceFolder);  // left by an earlier run that was stopped
    fs::create_directories(LogFolder());
    return true;
}

void TraceTest::RemoveLogFolder()
{
    fs::remove_all(LogFolder());
}

std::string TraceTest::LogPath(const std::string& fileName) const
{
    return (LogFolder() / fileName).string();
}

void TraceTest::TraceNumbered(CPreltaTrace* trace, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        // The number serves as source line and as text: first 5 and count 3 give "record 5" to
        // "record 7".
        trace->Traceout(1, "NUM", "num.cpp", i, "record " + std::to_string(i));
    }
}

std::vector<std::string> TraceTest::ReadLines(const fs::path& file)
{
    const std::string content = ReadFileBytes(file);
    std::vector<std::string> lines;
    const std::string end = LineEnd();
    std::size_t start = 0;
    // Cuts at each line end without keeping it. With "\n", "a\nb\n" gives "a" and "b" and no empty
    // last line, while "a\n\nb" keeps the empty line in the middle.
    for (std::size_t found; (found = content.find(end, start)) != std::string::npos;
         start = found + end.size()) {
        lines.push_back(content.substr(start, found - start));
    }
    if (start < content.size()) lines.push_back(content.substr(start));  // an unfinished line
    return lines;
}

std::string TraceTest::InTextMode(const std::string& bytes)
{
    std::string written;
    for (const char c : bytes) {
        if (c == '\n') {
            written += LineEnd();
        } else {
            written += c;
        }
    }
    return written;
}

bool StartsWithTimestamp(const std::string& text)
{
    static const std::string kPattern = "[dddd-dd-dd dd:dd:dd]";
    if (text.size() < kPattern.size()) return false;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const char c = text[i];
        // A 'd' in the pattern accepts any digit and other characters must match exactly. Ranges
        // are not checked, so month 99 passes, and text after the stamp is ignored.
        if (kPattern[i] == 'd' ? (c < '0' || c > '9') : c != kPattern[i]) return false;
    }
    return true;
}

std::string LocalTimestamp(std::time_t time)
{
    const std::tm local = LocalTimeOf(time);
    char text[32];
    std::strftime(text, sizeof text, "[%Y-%m-%d %H:%M:%S]", &local);
    return text;
}

std::string WithoutTimestamp(const std::string& line)
{
    // Drops the 21 characters of the stamp and the space after it. A line of 22 characters or
    // fewer comes back whole.
    return line.size() > kTimestampLength + 1 ? line.substr(kTimestampLength + 1) : line;
}

std::string TraceName(unsigned number)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    // Takes the lowest hexadecimal digit first and puts each next one in front: 26 gives "A", then
    // "1A", so "trace_1A.txt". The body runs before the test, so 0 gives "trace_0.txt".
    do {
        digits.insert(digits.begin(), kDigits[number % 16]);
        number /= 16;
    } while (number > 0);
    return "trace_" + digits + ".txt";
}

std::string LevelName(int level)
{
    static const char* const kNames[] = {"CRIT", "ERRO", "WARN", "INFO"};
    return level >= 1 && level <= 4 ? kNames[level - 1] : std::to_string(level);
}

std::string ReadFileBytes(const fs::path& file)
{
    // Binary mode keeps "\r\n" as written, which ReadLines needs to find LineEnd() on Windows.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
