// Where the tests find the programs of this build: $<envName> when set, else bin/<name> beside
// the tests' own folder in the build tree. Plain C++, for the Qt-free tests too.
#pragma once

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline std::string BuiltProgram(const char* envName, const char* name) {
    if (const char* env = std::getenv(envName))
        return env;
    char self[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return name;
    std::string dir = self;
    dir.erase(dir.rfind('/'));
    return dir + "/../bin/" + name;
}
