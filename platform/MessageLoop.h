// One pass of the user-interface thread's message loop, for code that waits in place.
#pragma once

// Handles every event that is waiting, then returns at once.
void ProcessMessages();
// Handles what is waiting; when nothing is, sleeps until the next event arrives (a timer tick,
// input, posted work) instead of spinning.
void ProcessMessagesWait();
// Handles what is waiting; when nothing is, sleeps until the next event or until ms
// milliseconds have passed, whichever comes first.
void ProcessMessagesFor(int ms);
