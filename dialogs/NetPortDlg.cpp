/*
 * Lets the operator enter a network port as host, port number and connection form, and turns these
 * into a port name. PortName() builds the name and tests it by parsing it back. Each change of a
 * field runs FieldsChanged, which shows the name and enables OK only while there is one.
 * ChoosePort ties it together: fill from the current name, run, return the new one.
 */
#include "dialogs/NetPortDlg.h"

#include "dialogs/RadioGroup.h"
#include "net/NetPortName.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The host as typed: blanks around it and the brackets of an IPv6 address are not part of it.
std::string TypedHost(const QString& text) {
    std::string host = text.trimmed().toStdString();
    // "[::1]" becomes "::1". The size check keeps a lone "[" from matching as both front and back.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

} // namespace

TNetPortDlg::TNetPortDlg(QWidget* parent)
    : TFixedDialog(tr(" QYX network port"), 360, 206, parent) {
    Label1 = PlaceLabel(tr("&Host"), 16, 20, this);
    HostEdit = new QLineEdit(this);
    HostEdit->setGeometry(96, 16, 248, 23);
    HostEdit->setMaxLength(300);
    // The buddy makes the label's underlined letter move the focus to the field.
    Label1->setBuddy(HostEdit);

    Label2 = PlaceLabel(tr("&Port"), 16, 52, this);
    PortEdit = new QSpinBox(this);
    PortEdit->setGeometry(96, 48, 81, 23);
    PortEdit->setRange(1, 65535);
    PortEdit->setValue(kDefaultPort);
    Label2->setBuddy(PortEdit);

    FormGroup = new TRadioGroup(
        tr(" Connection "),
        {tr("Raw TCP (the server sets the line)"), tr("RFC 2217 (the program sets 19200 8N1)")}, 1,
        this);
    FormGroup->setGeometry(16, 80, 328, 66);
    FormGroup->SetItemIndex(1);

    NameLabel = PlaceLabel(QString(), 16, 152, this);
    // The label was sized to an empty text, so it gets the full width here for the texts
    // FieldsChanged sets later.
    NameLabel->setGeometry(16, 152, 328, 15);

    std::tie(OKBtn, CancelBtn) = PlaceOkCancel(84, 194, 174);

    SetTabOrder({HostEdit, PortEdit, FormGroup, OKBtn, CancelBtn});
    Name({{Label1, "Label1"},
          {HostEdit, "HostEdit"},
          {Label2, "Label2"},
          {PortEdit, "PortEdit"},
          {FormGroup, "FormGroup"},
          {NameLabel, "NameLabel"},
          {OKBtn, "OKBtn"},
          {CancelBtn, "CancelBtn"}});

    connect(HostEdit, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    connect(PortEdit, qOverload<int>(&QSpinBox::valueChanged), this, [this] { FieldsChanged(); });
    connect(FormGroup, &TRadioGroup::Clicked, this, [this] { FieldsChanged(); });
    // No signal has come yet, so this sets the first hint and disables OK while the host is empty.
    FieldsChanged();
}

// A name that does not parse, such as that of another kind of port, gives an empty host, the
// default port and RFC 2217.
void TNetPortDlg::SetPortName(const std::string& name) {
    const auto endpoint = ParseNetPortName(name);
    HostEdit->setText(endpoint ? QString::fromStdString(endpoint->host) : QString());
    PortEdit->setValue(endpoint ? endpoint->port : kDefaultPort);
    FormGroup->SetItemIndex(endpoint && endpoint->protocol == TNetProtocol::Raw ? 0 : 1);
    // A setter that finds its value unchanged raises no signal, so the label and OK are brought up
    // to date once all three fields are set.
    FieldsChanged();
}

std::string TNetPortDlg::PortName() const {
    TNetEndpoint endpoint;
    endpoint.protocol = FormGroup->ItemIndex() == 0 ? TNetProtocol::Raw : TNetProtocol::Rfc2217;
    endpoint.host = TypedHost(HostEdit->text());
    // The spin box holds 1 to 65535, which fits the cast.
    endpoint.port = static_cast<uint16_t>(PortEdit->value());
    const std::string name = NetPortName(endpoint);
    // Only what reads back as this endpoint is a port name.
    return ParseNetPortName(name) ? name : std::string();
}

// Returns nothing on Cancel, so the caller can keep its current port.
std::optional<std::string> TNetPortDlg::ChoosePort(const std::string& current) {
    SetPortName(current);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    const std::string name = PortName();
    if (name.empty())
        return std::nullopt;
    return name;
}

void TNetPortDlg::FieldsChanged() {
    const std::string name = PortName();
    OKBtn->setEnabled(!name.empty());
    NameLabel->setText(name.empty() ? tr("Enter the server's host name or address")
                                    : tr("Port name: %1").arg(QString::fromStdString(name)));
}
