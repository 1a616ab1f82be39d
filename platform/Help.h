// The program's help: the help file in the start folder, handed to the desktop's viewer, or the
// program's own help page in a help window of its own.
#pragma once

#include <QUrl>
#include <functional>
#include <memory>
#include <string>

class QTextBrowser;

class THelp {
public:
    THelp();
    ~THelp();
    THelp(const THelp&) = delete;
    THelp& operator=(const THelp&) = delete;

    void SetHelpFile(std::string path);
    const std::string& HelpFile() const { return FHelpFile; }

    // Opens the help file when it exists and a viewer takes it; otherwise shows the own help
    // page, raised to the front.
    void DisplayContents();
    // Closes the own help window (the desktop's viewer is a program of its own).
    void CloseAll();

    // The own help window, or null before it was first shown.
    QTextBrowser* Window() const { return FWindow.get(); }

    // A line about this copy (version, licence, port), put under the own page's title each
    // time it is shown.
    std::function<QString()> AboutText;

    // How a file is handed to the desktop (QDesktopServices::openUrl); tests replace it.
    std::function<bool(const QUrl&)> OpenUrl;

    static const char* const PageUrl; // the own help page, a Qt resource

private:
    void ShowOwnPage();

    std::string FHelpFile;
    std::unique_ptr<QTextBrowser> FWindow; // top level: no parent to own it
};
