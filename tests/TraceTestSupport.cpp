#include "TraceTestSupport.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

fs::path RunInfoPath()
{
    return ExecutableFolder() / "RunInfo.ini";
}

// Points the library's application-data lookup at folder.
bool RedirectAppData(const fs::path& folder)
{
    return setenv("XDG_DATA_HOME", folder.c_str(), 1) == 0;
}

}  // namespace

fs::path ExecutableFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

void TraceTest::SetUp()
{
    CPreltaTrace::destroy();
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    _scratch = fs::temp_directory_path() /
               ("preltatrace-" + std::to_string(getpid()) + "-" + test->test_suite_name() + "-" +
                test->name());
    fs::remove_all(_scratch);
    ASSERT_TRUE(UseAppDataFolder(_scratch / "appdata"));
    fs::create_directories(_scratch / "cwd");
    fs::remove(RunInfoPath());
    _previousFolder = fs::current_path();
    fs::current_path(_scratch / "cwd");
}

void TraceTest::TearDown()
{
    CPreltaTrace::destroy();
    fs::remove(RunInfoPath());
    fs::current_path(_previousFolder);
    std::error_code ignored;
    fs::permissions(LogFolder(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(_scratch, ignored);
}

void TraceTest::WriteRunInfo(const std::string& text)
{
    std::ofstream(RunInfoPath(), std::ios::binary) << text;
}

bool TraceTest::UseAppDataFolder(const fs::path& folder)
{
    if (!RedirectAppData(folder)) return false;
    _traceFolder = folder / "Corvane" / "Tessivo";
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
        trace->Traceout(1, "NUM", "num.cpp", i, "record " + std::to_string(i));
    }
}

std::vector<std::string> TraceTest::ReadLines(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    const std::string end = LineEnd();
    std::size_t start = 0;
    for (std::size_t found; (found = content.find(end, start)) != std::string::npos;
         start = found + end.size()) {
        lines.push_back(content.substr(start, found - start));
    }
    if (start < content.size()) lines.push_back(content.substr(start));  // an unfinished line
    return lines;
}

int RunWithoutAppDataFolder(int (*body)())
{
    constexpr uid_t kUserWithoutEntry = 54321;
    if (geteuid() != 0 || getpwuid(kUserWithoutEntry) != nullptr) return -1;
    const pid_t child = fork();
    if (child == 0) {
        unsetenv("XDG_DATA_HOME");
        unsetenv("HOME");
        if (setgid(kUserWithoutEntry) != 0 || setuid(kUserWithoutEntry) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool SlashSeparates()
{
    return true;
}

std::string TraceTest::LineEnd()
{
    return "\n";
}
