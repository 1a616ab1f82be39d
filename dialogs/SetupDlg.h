// The communication setup dialog: the serial port to talk to the sensor on.
#pragma once

#include "dialogs/DialogLook.h"

#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

class TSetupDlg : public TFixedDialog {
    Q_OBJECT
public:
    explicit TSetupDlg(QWidget* parent);

    // Rebuilds the list: one entry per name, with its tooltip (empty for none).
    void SetPorts(const std::vector<std::pair<std::string, std::string>>& namesAndTips);
    // Sets the text as the program does: no change notification.
    void SetPortText(const std::string& text);
    std::string PortText() const;

    // Shows the dialog modally with current in the box and returns the port name it ends
    // with: the text of the box on OK, the last name the box accepted on any other result.
    std::string ChoosePort(const std::string& current);
    // The last name the box took: the current one it was opened with, or an accepted name the
    // operator picked or typed since.
    const std::string& AcceptedName() const { return FAccepted; }

    // The operator picked an entry or edited the text: an accepted port name is taken at
    // once; any other text is put back to the last name taken.
    void ComboBox1Change();

    QFrame* Bevel1;
    QLabel* Label2;
    QComboBox* ComboBox1;
    QPushButton *OKBtn, *CancelBtn;

private:
    std::string FAccepted;
};
