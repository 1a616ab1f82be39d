// The flushes to the medium the code really asks the system for: this test binary is linked
// with -Wl,--wrap=fdatasync,--wrap=fsync, so every call of either from the program's own code
// lands here, is noted with the file it was made on, and goes on to the system.
#pragma once

#include <string>
#include <vector>

struct TSyncCall {
    std::string call; // "fdatasync" or "fsync"
    std::string path; // the descriptor's file at the time of the call
    long long size;   // the file's size then: what the flush covers
    int result;       // what the system answered
};

// The calls since the last Take, oldest first; clears the list.
std::vector<TSyncCall> TakeSyncCalls();
// Only those made on path.
std::vector<TSyncCall> SyncCallsOn(const std::vector<TSyncCall>& calls, const std::string& path);
