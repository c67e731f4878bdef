/*
 * Returns the path unchanged, for builds where it needs no translation.
 */
#include "PathOnThisMachine.h"

std::string PathOnThisMachine(const std::string& path)
{
    return path;
}
