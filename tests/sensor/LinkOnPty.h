// A TSensorLink on a real serial component whose far end is a pseudo-terminal master held by
// the test, so each test decides byte for byte what the "sensor" sends and when.
#pragma once

#include "app/Globals.h"
#include "comm/Comm.h"
#include "platform/CommHostQt.h"
#include "platform/Timer.h"
#include "sensor/SensorLink.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class LinkOnPty : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to the line as one chunk.
    void Send(const std::string& bytes);
    // Writes bytes one at a time with a short gap, so each arrives in a chunk of its own.
    void SendSplit(const std::string& bytes, int gapMs = 3);
    // Sends bytes after delayMs, from the event loop (the test may be waiting meanwhile).
    void SendLater(int delayMs, const std::string& bytes);
    // Everything the program has written so far.
    std::string Received(int settleMs = 50);

    std::string LineText(int index, int length) const;
    // The serial component under test; a fixture may give a subclass.
    virtual std::unique_ptr<TComm> MakeComm() { return std::make_unique<TComm>(); }

    int Master = -1;
    std::string SlavePath;
    int32_t Debug = 0;
    TSensorSettings Settings;
    std::unique_ptr<TCommHostQt> Host;
    std::unique_ptr<TComm> Comm;
    std::unique_ptr<TTimer> Timer3, Timer4;
    std::unique_ptr<TSensorLink> Link;
    std::unique_ptr<TMessageBoxRecorder> Boxes;
};
