/*
 * Starts external programs with fork and exec, waits for them with a time limit, and probes
 * loopback TCP ports for the tests. RunProgram and BackgroundProgram share StartProgram and
 * AwaitEnd: the first blocks until the child ends, the second keeps the process id between calls.
 * A child's end can be collected only once, so BackgroundProgram forgets the id as soon as a wait
 * has reported it.
 */
#include "ExternalProgram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

pid_t StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& outputFile)
{
    // Built before the fork, so that the child only makes system calls before exec. The pointers
    // refer to argv's own strings, and execvp needs the closing null.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Append mode keeps what an earlier run left in the same file.
        const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (output < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) _exit(126);
        const int input = open("/dev/null", O_RDONLY);
        if (input >= 0) dup2(input, 0);
        execvp(args[0], args.data());
        // _exit skips the exit handlers and stream buffers copied from the test process. The
        // parent sees 126 when the output could not be set up and 127 when exec failed.
        _exit(127);
    }
    return child;
}

// Waits up to limitSeconds for the child to end; its exit status, or -1.
int AwaitEnd(pid_t child, int limitSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    // With WNOHANG, 0 means that the child still runs.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // SIGKILL cannot be caught, so this wait ends, and it leaves no zombie behind.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

bool ProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool RunningInCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& outputFile,
               int limitSeconds)
{
    const pid_t child = StartProgram(argv, outputFile);
    if (child < 0) return -1;
    return AwaitEnd(child, limitSeconds);
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     const std::filesystem::path& outputFile)
    : _pid(StartProgram(argv, outputFile))
{
}

BackgroundProgram::~BackgroundProgram()
{
    Stop();
}

bool BackgroundProgram::IsRunning()
{
    if (_pid <= 0) return false;
    int status = 0;
    if (waitpid(_pid, &status, WNOHANG) == 0) return true;
    // The child has been reaped here and its status dropped. The system may reuse the id, so a
    // later Stop() must not signal it.
    _pid = -1;
    return false;
}

int BackgroundProgram::Stop()
{
    if (!IsRunning()) return -1;
    kill(_pid, SIGTERM);
    const int status = AwaitEnd(_pid, 30);
    _pid = -1;
    return status;
}

int FreeLoopbackPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    sockaddr_in address = LoopbackAddress(0);
    socklen_t size = sizeof address;
    int port = -1;
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (probe >= 0) close(probe);
    return port;
}

bool LoopbackPortListens(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) return false;
    const sockaddr_in address = LoopbackAddress(port);
    // This makes a real connection, so the listening program sees a client that leaves at once.
    const bool listens =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return listens;
}

std::string ReadWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
