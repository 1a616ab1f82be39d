// The radio group: selection by index, its click notification and its columns.
#include "dialogs/RadioGroup.h"
#include "tests/dialogs/DialogDriver.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Drives a radio group by index and by mouse click and follows the selected item, the buttons'
// checked states and the number of Clicked signals, then compares button positions for three
// column counts. Index -1 stands for no selection. The steps of the first test build on each
// other: the signal count runs on from step to step, so a step added in between shifts the later
// expected counts.
TEST(RadioGroup, SelectionByIndexAndClickNotification) {
    TRadioGroup group(" Display mode ", {"Real data", "Max hold", "Min hold"}, 1, nullptr);
    group.resize(225, 93);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    QSignalSpy clicked(&group, &TRadioGroup::Clicked);

    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(1);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Button(1)->isChecked());
    EXPECT_EQ(clicked.count(), 1) << "a selection by the program notifies like a click";

    group.SetItemIndex(1);
    EXPECT_EQ(clicked.count(), 1) << "no notification without a change";

    Click(group.Button(2));
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_FALSE(group.Button(1)->isChecked());
    EXPECT_EQ(clicked.count(), 2);

    Click(group.Button(2));
    EXPECT_EQ(clicked.count(), 2) << "clicking the selected item changes nothing";

    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    // The index alone would not show that the last checked button was released, so each button is
    // looked at.
    for (int i = 0; i < group.Count(); ++i)
        EXPECT_FALSE(group.Button(i)->isChecked());
    // Three items make 0 to 2 the valid indexes.
    group.SetItemIndex(7);
    EXPECT_EQ(group.ItemIndex(), -1) << "an index beyond the items selects none";
}

TEST(RadioGroup, ItemsRunDownTheColumns) {
    TRadioGroup row(" Operation mode ", {"A", "B", "C"}, 3, nullptr);
    row.resize(389, 45);
    TRadioGroup column(" Display mode ", {"A", "B", "C"}, 1, nullptr);
    column.resize(225, 93);
    TRadioGroup twoByTwo(" Grid ", {"A", "B", "C", "D"}, 2, nullptr);
    twoByTwo.resize(225, 93);
    for (QWidget* w : {(QWidget*)&row, (QWidget*)&column, (QWidget*)&twoByTwo}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // The positions are relative to each button's parent, so they can be compared within one group
    // but not between groups.
    auto pos = [](TRadioGroup& g, int i) { return g.Button(i)->geometry().topLeft(); };

    // Three columns: side by side on one line.
    EXPECT_EQ(pos(row, 0).y(), pos(row, 1).y());
    EXPECT_EQ(pos(row, 1).y(), pos(row, 2).y());
    EXPECT_LT(pos(row, 0).x(), pos(row, 1).x());
    EXPECT_LT(pos(row, 1).x(), pos(row, 2).x());
    // One column: one below the other.
    EXPECT_EQ(pos(column, 0).x(), pos(column, 2).x());
    EXPECT_LT(pos(column, 0).y(), pos(column, 1).y());
    EXPECT_LT(pos(column, 1).y(), pos(column, 2).y());
    // Two columns of two: down the first column, then the second.
    EXPECT_EQ(pos(twoByTwo, 0).x(), pos(twoByTwo, 1).x());
    EXPECT_LT(pos(twoByTwo, 0).y(), pos(twoByTwo, 1).y());
    EXPECT_LT(pos(twoByTwo, 0).x(), pos(twoByTwo, 2).x());
    // Four items in two columns give two rows, so item 2 starts the second column level with item
    // 0; filling row by row would have put item 1 there.
    EXPECT_EQ(pos(twoByTwo, 0).y(), pos(twoByTwo, 2).y());
}
