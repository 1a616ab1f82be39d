// Randomised streams through the real port into the line reader: every line comes out as the
// rules say (LF dropped, a line of more than 127 characters dropped), whatever the chunking and the
// bytes; zero bytes and floods never break the reader.
#include "LinkOnPty.h"

#include <QTimer>
#include <random>

namespace {
using LineReaderFuzzTest = LinkOnPty;

std::string WithoutLineFeeds(const std::string& line) {
    std::string out;
    for (char c : line)
        if (c != '\n')
            out += c;
    return out;
}

TEST_F(LineReaderFuzzTest, RandomLinesInRandomChunksReadExactly) {
    std::mt19937 rng(20261222);
    std::vector<std::string> lines;
    std::string stream;
    for (int i = 0; i < 300; ++i) {
        std::string line;
        const int kind = int(rng() % 4);
        const size_t len = kind == 0 ? rng() % 400 : rng() % 20;
        for (size_t k = 0; k < len; ++k) {
            char c;
            do
                c = char(rng() % 256);
            while (c == '\r' || c == '\0');
            line += kind == 1 ? char('0' + rng() % 10) : c;
        }
        if (WithoutLineFeeds(line).size() <= 127)
            lines.push_back(WithoutLineFeeds(line)); // longer ones are read as if not sent
        stream += line + "\r";
    }
    // Write in random pieces from the event loop while the reader takes lines.
    size_t off = 0;
    std::function<void()> feed = [&] {
        if (off >= stream.size())
            return;
        const size_t n = std::min(stream.size() - off, size_t(1 + rng() % 700));
        Send(stream.substr(off, n));
        off += n;
        QTimer::singleShot(int(rng() % 5), feed);
    };
    QTimer::singleShot(0, feed);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TLineResult r = Link->ReadReplyLine(1);
        ASSERT_TRUE(r.IsLine()) << "line " << i;
        ASSERT_EQ(LineText(1, r.length), lines[i]) << "line " << i;
        ASSERT_EQ(Link->Line(1)[r.length], 0);
    }
    EXPECT_TRUE(Boxes->Boxes.empty());
}

TEST_F(LineReaderFuzzTest, ZeroBytesAndGarbageNeverStopTheReader) {
    std::mt19937 rng(7);
    std::string garbage;
    for (int i = 0; i < 20000; ++i)
        garbage += char(rng() % 256);
    Send(garbage);
    Pump(300);
    // Whatever the garbage did to the lines around it, a clean line after it is read whole.
    Send("\rEND\r");
    bool found = false;
    for (int i = 0; i < 5000 && !found; ++i) {
        const TLineResult r = Link->ReadReplyLine(1);
        ASSERT_TRUE(r.IsLine());
        ASSERT_LE(r.length, 127);
        found = LineText(1, r.length) == "END";
    }
    EXPECT_TRUE(found);
}

TEST_F(LineReaderFuzzTest, AFloodOfDataLinesIsReadInOrder) {
    std::string flood;
    for (int i = 0; i < 5000; ++i)
        flood += std::to_string(i % 1000 - 500) + "\r\n";
    QTimer::singleShot(0, [&] { Send(flood); });
    for (int i = 0; i < 5000; ++i) {
        const TLineResult r = Link->ReadReplyLine(0);
        ASSERT_TRUE(r.IsLine()) << i;
        ASSERT_EQ(ParseDataLine(Link->Line(0)), i % 1000 - 500) << i;
    }
}
} // namespace
