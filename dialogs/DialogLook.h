// The look the setup dialogs share: fixed client size, a fixed border with only the close
// button, Arial 12 px, centred on the screen when shown.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <tuple>
#include <utility>

class QComboBox;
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
    // OK (the default button) and Cancel, 81 x 25 on one row, ending the dialog through
    // accept() (a dialog's own check included) and reject().
    std::pair<QPushButton*, QPushButton*> PlaceOkCancel(int okLeft, int cancelLeft, int top);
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
// An editable combo box offering `items`. Its text changes only by the operator's keys or the
// program: nothing typed is added to the list and nothing is completed from it.
QComboBox* PlaceEditCombo(const QStringList& items, int left, int top, int width, int height,
                          QWidget* parent);
// A panel with a raised bevel; with loweredOuter a lowered bevel around it as well.
QFrame* PlacePanel(int left, int top, int width, int height, bool loweredOuter, QWidget* parent);
