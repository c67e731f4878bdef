/*
 * Asks the system's date command for the zone's offset at the given moment and turns its answer
 * into minutes.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZoneOffset.h"

int ZoneOffsetMinutes(std::time_t time)
{
    const std::string command = "date -d @" + std::to_string(time) + " +%:z";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -100000;
    char sign = '+';
    int hours = 0;
    int minutes = 0;
    const int read = std::fscanf(pipe, "%c%d:%d", &sign, &hours, &minutes);
    pclose(pipe);
    if (read != 3) return -100000;
    // The sign is read apart from the hours, so -00:30 gives -30.
    return (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
}
