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

    // The operator picked an entry or edited the text: only accepted port names are taken
    // into PortName, at once; any other text is put back to PortName.
    void ComboBox1Change();

    QFrame* Bevel1;
    QLabel* Label2;
    QComboBox* ComboBox1;
    QPushButton *OKBtn, *CancelBtn;
};
