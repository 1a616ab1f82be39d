// Driving a modal dialog from a test: the action runs from the event loop once the dialog is
// up, while the code that opened it waits in exec().
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QTimer;
class QWidget;

class TWhenShown {
public:
    // Runs action once dialog is the active modal window (shown and activated). When it never comes
    // up within timeoutMs the test fails and nothing runs.
    TWhenShown(QWidget* dialog, std::function<void()> action, int timeoutMs = 15000);
    ~TWhenShown();
    bool Ran() const { return *FRan; }

private:
    std::unique_ptr<QTimer> FTimer;
    std::shared_ptr<bool> FRan;
};

// Runs action once, from the event loop, the first time condition holds (checked every
// millisecond): for acting at a moment inside a wait that runs the message loop.
class TOnceWhen {
public:
    TOnceWhen(std::function<bool()> condition, std::function<void()> action);
    ~TOnceWhen();
    bool Ran() const { return *FRan; }

private:
    std::unique_ptr<QTimer> FTimer;
    std::shared_ptr<bool> FRan;
};

// The operator's keys: select everything in the field and type text over it ("" clears it).
void TypeOver(QLineEdit* edit, const QString& text);
void TypeOver(QComboBox* box, const QString& text);
// Clicks a widget in its middle.
void Click(QWidget* widget);
// Picks an entry from a combo box's drop-down list with the mouse.
void PickFromList(QComboBox* box, const QString& entry);
QStringList Items(const QComboBox* box);

// A control's designer name; an item of a radio group as "<group>.<item>".
std::string NameOf(const QWidget* widget);

// Readable QString values in test messages.
void PrintTo(const QString& s, std::ostream* os);

// The frames received by the simulator, as text.
template <class Frames> std::vector<std::string> FrameTexts(const Frames& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames)
        out.push_back(f.bytes);
    return out;
}
