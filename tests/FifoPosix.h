#pragma once

#include <filesystem>
#include <string>

// A FIFO that the test reads: made at path and opened for reading, without
// waiting, before the library opens it for writing. Its pipe holds one page.
class TestFifo
{
public:
    explicit TestFifo(const std::filesystem::path& path);
    ~TestFifo();
    TestFifo(const TestFifo&) = delete;
    TestFifo& operator=(const TestFifo&) = delete;

    bool IsOpen() const { return _reader >= 0; }
    // Writes filler through a write end of the test's own until the pipe holds
    // all it can: a write of the library then has to wait.
    void Fill();
    // Everything the pipe holds now, read without waiting.
    std::string Drain();
    // The next size bytes, read as they come.
    std::string Read(std::size_t size);

private:
    std::filesystem::path _path;
    int _reader = -1;
    int _filler = -1;
};
