/*
 * Checks that the recalculation dialog turns a check box and three radio buttons into one number
 * when OK is pressed. The check box enables the radios and decides whether they count at all: the
 * option is 0 while it is off, and 1 to 3, by radio, while it is on.
 */
#include "estimate/tfrsai1.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

using estimate::TFrSai1;

TEST(TFrSai1Test, RadiosFollowTheCheckBox) {
    TFrSai1 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("再計算"));
    EXPECT_TRUE(dialog.RbFuk1->isChecked());
    for (QRadioButton* rb : {dialog.RbFuk1, dialog.RbFuk2, dialog.RbFuk3}) {
        EXPECT_FALSE(rb->isEnabled()) << rb->text().toStdString();
    }
    dialog.CbFuku1->click();
    for (QRadioButton* rb : {dialog.RbFuk1, dialog.RbFuk2, dialog.RbFuk3}) {
        EXPECT_TRUE(rb->isEnabled()) << rb->text().toStdString();
    }
    dialog.CbFuku1->click();
    for (QRadioButton* rb : {dialog.RbFuk1, dialog.RbFuk2, dialog.RbFuk3}) {
        EXPECT_FALSE(rb->isEnabled()) << rb->text().toStdString();
    }
}

TEST(TFrSai1Test, OkGivesTheOption) {
    struct Case {
        bool checked;
        int radio;  // 1-3: the radio button clicked; 0: none (the default)
        int expected;
    };
    // The first case sets the third radio with the check box off and still expects 0. The second
    // clicks no radio and gets 1, because RbFuk1 is checked from the start.
    for (const Case c :
         {Case{false, 3, 0}, Case{true, 0, 1}, Case{true, 1, 1}, Case{true, 2, 2}, Case{true, 3, 3}}) {
        TFrSai1 dialog;
        if (c.checked) {
            dialog.CbFuku1->click();
        }
        QRadioButton* radios[] = {dialog.RbFuk1, dialog.RbFuk2, dialog.RbFuk3};
        if (c.radio > 0) {
            // A disabled button does not take a click; set it as a user could before unchecking.
            radios[c.radio - 1]->setChecked(true);
        }
        dialog.Button1->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.FCompositeOption, c.expected) << c.checked << " " << c.radio;
    }
}

TEST(TFrSai1Test, CancelRejects) {
    TFrSai1 dialog;
    dialog.CbFuku1->click();
    dialog.RbFuk3->click();
    dialog.Button2->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The third radio was chosen, yet the option stays 0: a choice is not stored before OK.
    EXPECT_EQ(dialog.FCompositeOption, 0);
}

}  // namespace
