// A network port that cannot be opened: the start-up's "Transfer error" box words the reason in
// the window's language (the catalogue's translation, read from the .ts file), and with
// --lang en it is the transport's own text, as it always was.
#include "app/MainForm.h"
#include "language/Language.h"
#include "tests/language/Catalogue.h"
#include "tests/language/InstalledLanguage.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>
#include <netdb.h>

namespace {

struct TFailedOpen {
    std::string portName;
    const char* reason; // the English reason, as the system words it
};

// Nothing listens on a free loopback port; a name under .invalid never resolves (where this
// system's resolver can say so).
std::vector<TFailedOpen> FailedOpens() {
    std::vector<TFailedOpen> cases = {
        {"tcp://127.0.0.1:" + std::to_string(nettest::FreePort()), "Connection refused"}};
    addrinfo* found = nullptr;
    const bool resolverSaysNoName =
        ::getaddrinfo("no-such-host.invalid", "1", nullptr, &found) == EAI_NONAME;
    if (found)
        ::freeaddrinfo(found);
    if (resolverSaysNoName)
        cases.push_back({"tcp://no-such-host.invalid:7000", "Name or service not known"});
    return cases;
}

// The box the start-up shows for portName.
TMessageRequest StartupBox(const std::string& portName) {
    TTempDir cwd;
    WriteFileBytes(cwd.File("QyxCnt.ini"), "[RS]\nCH=" + portName + "\n");
    TMessageBoxRecorder boxes;
    boxes.Answer = [](const TMessageRequest& r) {
        return r.Buttons == TMsgButtons::YesNoCancel ? TMsgResult::No : TMsgResult::Ok;
    };
    auto form = std::make_unique<TMainForm>();
    form->show();
    form->CreateDialogs();
    EXPECT_TRUE(WaitUntil([&] { return !boxes.Boxes.empty(); }, 8000));
    TMessageRequest box = boxes.Boxes.empty() ? TMessageRequest{} : boxes.Boxes[0];
    form->close();
    return box;
}

class TranslatedOpenFailure : public testing::TestWithParam<std::string> {};

TEST_P(TranslatedOpenFailure, TheTransferBoxWordsTheReasonInTheLanguage) {
    const QString language = QString::fromStdString(GetParam());
    const TCatalogue tr(language);
    ASSERT_TRUE(tr.Loaded());
    const TInstalledLanguage installed(language);
    ASSERT_EQ(installed.Language(), language);
    for (const TFailedOpen& c : FailedOpens()) {
        SCOPED_TRACE(c.portName);
        const QString reason = tr("PortTexts", c.reason);
        ASSERT_FALSE(reason.isEmpty()) << "the catalogue lacks " << c.reason;
        ASSERT_NE(reason, QString::fromUtf8(c.reason));
        const TMessageRequest box = StartupBox(c.portName);
        EXPECT_EQ(box.Caption, tr("StartupPort", "Transfer error"));
        EXPECT_EQ(box.Text, tr("StartupPort", "Cant open ") + QString::fromStdString(c.portName) +
                                QStringLiteral("\n") +
                                tr("StartupPort", "Retry transfer setup.    ") +
                                QStringLiteral("\n") + reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedOpenFailure,
                         testing::ValuesIn(TestedLanguages(false)));

TEST(TranslatedOpenFailureEnglish, LangEnShowsTheTransportsOwnReason) {
    const TInstalledLanguage installed(QStringLiteral("en"));
    ASSERT_TRUE(installed.Language().isEmpty());
    for (const TFailedOpen& c : FailedOpens()) {
        SCOPED_TRACE(c.portName);
        const TMessageRequest box = StartupBox(c.portName);
        EXPECT_EQ(box.Caption, QStringLiteral("Transfer error"));
        EXPECT_EQ(box.Text.toStdString(),
                  "Cant open " + c.portName + "\nRetry transfer setup.    \n" + c.reason);
    }
}

} // namespace
