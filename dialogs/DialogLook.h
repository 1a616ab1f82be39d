// The look the setup dialogs share: fixed client size, a fixed border with only the close
// button, Arial 12 px, centred on the screen when shown.
#pragma once

#include <QDialog>
#include <QString>
#include <initializer_list>
#include <utility>

class QFrame;
class QLabel;
class QPushButton;

class TFixedDialog : public QDialog {
    Q_OBJECT
public:
    TFixedDialog(const QString& caption, int clientWidth, int clientHeight, QWidget* parent);

protected:
    // The order Tab walks through the controls; the first has the focus at the first opening.
    void SetTabOrder(std::initializer_list<QWidget*> controls);
    // Gives each control its designer name (the object name), for tools and tests.
    static void Name(std::initializer_list<std::pair<QWidget*, const char*>> controls);
    void showEvent(QShowEvent* event) override;

private:
    QWidget* FFirstControl = nullptr;
    bool FShown = false;
};

// A label at left, top sized to its text.
QLabel* PlaceLabel(const QString& text, int left, int top, QWidget* parent);
// A push button at the given place.
QPushButton* PlaceButton(const QString& text, int left, int top, int width, int height,
                         QWidget* parent);
// A panel with a raised bevel; with loweredOuter a lowered bevel around it as well.
QFrame* PlacePanel(int left, int top, int width, int height, bool loweredOuter, QWidget* parent);
