// The box the operator sees when the sensor leaves a request unanswered.
#pragma once

// Shown at the moment a reply wait gives up; the wait goes on once it is closed.
void ShowNoReplyBox();
