#include "platform/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <utility>

namespace {
// The texts of this file, under the catalogues' context "THelp".
struct THelpTexts {
    Q_DECLARE_TR_FUNCTIONS(THelp)
};
} // namespace

// The resource lives in the static core library; nothing else would pull it in.
static void InitHelpResource() {
    Q_INIT_RESOURCE(help);
}

const char* const THelp::PageUrl = "qrc:/help/index.html";

THelp::THelp() : OpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    InitHelpResource();
}

THelp::~THelp() = default;

void THelp::SetHelpFile(std::string path) {
    FHelpFile = std::move(path);
}

void THelp::DisplayContents() {
    const QString file = QString::fromLocal8Bit(FHelpFile.data(), int(FHelpFile.size()));
    if (!file.isEmpty() && QFileInfo(file).isFile() && OpenUrl &&
        OpenUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())))
        return;
    ShowOwnPage();
}

void THelp::ShowOwnPage() {
    if (!FWindow) {
        FWindow = std::make_unique<QTextBrowser>();
        FWindow->setWindowTitle(THelpTexts::tr("QYX Control Help"));
        FWindow->setOpenExternalLinks(true);
        FWindow->resize(640, 560);
        FWindow->setSource(QUrl(QString::fromLatin1(PageUrl)));
    } else if (FWindow->source() != QUrl(QString::fromLatin1(PageUrl))) {
        FWindow->setSource(QUrl(QString::fromLatin1(PageUrl)));
    } else if (AboutText) {
        FWindow->reload(); // the port may have changed since: a fresh page, a fresh line
    }
    if (AboutText) {
        // A plain paragraph of its own after the title.
        QTextCursor cursor(FWindow->document()->firstBlock());
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(AboutText());
    }
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

void THelp::CloseAll() {
    if (FWindow)
        FWindow->close();
}
