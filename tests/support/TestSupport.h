// Small helpers shared by the widget tests.
#pragma once

#include "platform/MessageBox.h"

#include <QString>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the event loop for ms milliseconds.
void Pump(int ms);

// A fresh temporary folder, removed at the end; the process's current directory moves into it
// while it lives (the program takes its settings file from there).
class TTempDir {
public:
    explicit TTempDir(bool enter = true);
    ~TTempDir();
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
    std::string FOldCwd;
};

// Sizes, places and rectangles as numbers in failure messages.
class QPoint;
class QRect;
class QSize;
void PrintTo(const QPoint& p, std::ostream* os);
void PrintTo(const QSize& s, std::ostream* os);
void PrintTo(const QRect& r, std::ostream* os);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Records every message box and answers it (Ok / the given answer) without showing anything.
class TMessageBoxRecorder {
public:
    explicit TMessageBoxRecorder(TMsgResult answer = TMsgResult::Ok);
    ~TMessageBoxRecorder();
    std::vector<TMessageRequest> Boxes;
    // Called for each box before it is answered; may change the answer.
    std::function<TMsgResult(const TMessageRequest&)> Answer;
    int Count(const QString& text) const;

private:
    TMsgResult FDefault;
};
