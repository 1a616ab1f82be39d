// Replacing a file's contents so that a failed write never leaves it cut short, and following
// symbolic links only where another user cannot have planted them.
#pragma once

#include <string>

struct TFileWriteError {
    int error = 0;         // errno of the failure, 0 when written
    bool atCreate = false; // the file itself could not be created or opened
    std::string reason;    // why it was refused when that is more than the errno says
    explicit operator bool() const { return error != 0; }
    // The reason to show: the refusal's own words, else the system's text for error.
    std::string Reason() const;
};

// Where a name leads through its chain of symbolic links, following a link only where the
// kernel's protected-symlinks rule would: the link is not in a sticky world-writable folder, or
// it belongs to this user or to the folder's owner. A link that leads nowhere ends the chain at
// the name it points to (creating that file is what was asked). A refused link gives EACCES
// with a reason naming it.
struct TLinkTarget {
    std::string path;
    TFileWriteError refused;
};
TLinkTarget FollowLinks(const std::string& path);

enum class TInPlace {
    Never,           // no temporary file beside it, or no regular file there: the write fails
    WhenNoTemporary, // no temporary file beside it, or a device there: write the file itself
};

// Writes bytes as the new contents of path: into a new file beside it that is then renamed over
// it, keeping the old file's mode (and owner where allowed). A symbolic link that FollowLinks
// allows keeps pointing to the file it names, which is the one replaced; one it refuses fails
// the write and leaves everything as it was.
TFileWriteError ReplaceFileContents(const std::string& path, const std::string& bytes,
                                    TInPlace inPlace);
