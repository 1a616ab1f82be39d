// The catalogues installed for a test's scope, as the program installs them at start, and taken
// away again at its end.
#pragma once

#include "language/Language.h"

#include <QApplication>
#include <QTranslator>

class TInstalledLanguage {
public:
    explicit TInstalledLanguage(const QString& code) : FLanguage(InstallLanguage(*qApp, code)) {}
    ~TInstalledLanguage() {
        qDeleteAll(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly));
    }
    TInstalledLanguage(const TInstalledLanguage&) = delete;
    TInstalledLanguage& operator=(const TInstalledLanguage&) = delete;
    const QString& Language() const { return FLanguage; }

private:
    QString FLanguage;
};
