#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

// Looks for a marker in a trace file while the crash host runs, and tells how
// long the host ran on after the marker first appeared.
class MarkerWatch {
public:
    MarkerWatch(std::filesystem::path file, std::string marker)
        : _file(std::move(file)), _marker(std::move(marker))
    {
    }

    void Look()
    {
        if (!_seen && FileHolds()) {
            _seen = true;
            _seenAt = Clock::now();
        }
    }

    // Looks once more: the seconds since the marker was first seen, negative
    // when it never was.
    double SecondsSinceSeen()
    {
        Look();
        return _seen ? std::chrono::duration<double>(Clock::now() - _seenAt).count() : -1;
    }

private:
    using Clock = std::chrono::steady_clock;

    bool FileHolds() const
    {
        std::ifstream in(_file, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        return content.find(_marker) != std::string::npos;
    }

    std::filesystem::path _file;
    std::string _marker;
    bool _seen = false;
    Clock::time_point _seenAt{};
};
