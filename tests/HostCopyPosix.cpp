// Copies of the test host on POSIX. Paths are bytes here: any name works.
#include <sys/wait.h>
#include <unistd.h>

#include "HostCopy.h"
#include "TraceTestSupport.h"

int RunHostCopy(const fs::path& folder)
{
    const fs::path copy = folder / "host";
    std::error_code error;
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy, fs::copy_options::overwrite_existing,
                  error);
    if (error) return -1;
    const pid_t child = fork();
    if (child == 0) {
        // Through the shell, which splits the arguments; the copy says nothing.
        execl("/bin/sh", "sh", "-c", "exec \"$0\" $1 >/dev/null", copy.c_str(), kHostCopyArguments,
              nullptr);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void RemoveFolderTree(const fs::path& folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::string FolderNamesUntestableBecause()
{
    return std::string();
}
