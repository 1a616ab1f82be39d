// Standard input, output and error that were closed when the program started: the next
// descriptors opened (the event loop's, the port's) would take their numbers, and what is
// written to "standard output" or "standard error" would go there.
#pragma once

struct TClosedStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens /dev/null on each of the three that is closed and says which were. Call it first,
// before anything else opens a descriptor.
TClosedStreams FillClosedStandardStreams();
