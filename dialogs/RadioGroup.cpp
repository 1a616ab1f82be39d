/*
 * Shows radio buttons in a group box and addresses them by position: a button's id in the
 * QButtonGroup equals its index in FButtons, and selection and focus handling rest on that match.
 * The button group holds the selection, and its toggle signal raises Clicked for user and program
 * changes alike.
 */
#include "dialogs/RadioGroup.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), FGroup(new QButtonGroup(this)) {
    setFocusPolicy(Qt::NoFocus);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    columns = std::max(1, columns);
    // Rounds up: 5 items in 2 columns make 3 rows, so item 3 lands in row 0 of column 1.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("Item%1").arg(i));
        FGroup->addButton(button, i);
        grid->addWidget(button, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
        button->installEventFilter(this);
        FButtons.push_back(button);
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Moving the selection toggles two buttons; reporting only the checked one gives one
        // Clicked per move, and clearing gives none.
        if (checked)
            emit Clicked();
    });
}

int TRadioGroup::ItemIndex() const {
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index == ItemIndex())
        return;
    if (index < 0 || index >= Count()) {
        // An exclusive group cannot be emptied by unchecking its button.
        FGroup->setExclusive(false);
        for (auto* b : FButtons)
            b->setChecked(false);
        FGroup->setExclusive(true);
        return;
    }
    FButtons[size_t(index)]->setChecked(true);
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const int selected = ItemIndex();
        // setFocus brings a second FocusIn through here, now for the selected button, and the
        // watched test ends it there. Mouse focus and an empty selection are left alone.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && selected >= 0 &&
            watched != FButtons[size_t(selected)])
            FButtons[size_t(selected)]->setFocus(reason);
    }
    return QGroupBox::eventFilter(watched, event);
}
