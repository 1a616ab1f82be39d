// A group box of radio buttons addressed by item index, laid out in columns the way the
// dialogs' radio groups are drawn: items run down the first column, then the next.
#pragma once

#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <vector>

class QButtonGroup;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    // -1 when no item is selected.
    int ItemIndex() const;
    // Selects item index (-1 clears the selection). Raises Clicked when the selection changes,
    // as a click on that item would.
    void SetItemIndex(int index);
    int Count() const { return int(FButtons.size()); }
    QRadioButton* Button(int index) const { return FButtons.at(size_t(index)); }

protected:
    // Tab into the group lands on the selected item, as the group is one stop in the order.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The selection moved to another item, by the operator or by SetItemIndex.
    void Clicked();

private:
    QButtonGroup* FGroup;
    std::vector<QRadioButton*> FButtons;
};
