// Replacing a file's contents so that a failed write never leaves it cut short.
#pragma once

#include <string>

struct TFileWriteError {
    int error = 0;         // errno of the failure, 0 when written
    bool atCreate = false; // the file itself could not be created or opened
    explicit operator bool() const { return error != 0; }
};

enum class TInPlace {
    Never,           // no temporary file beside it: the write fails
    WhenNoTemporary, // no temporary file beside it: write the file itself
};

// Writes bytes as the new contents of path: into a new file beside it that is then renamed over
// it, keeping the old file's mode (and owner where allowed). A symbolic link keeps pointing to
// the file it names, which is the one replaced; a dangling link is written through. A path that
// exists but is no regular file (a device) is written in place.
TFileWriteError ReplaceFileContents(const std::string& path, const std::string& bytes,
                                    TInPlace inPlace);
