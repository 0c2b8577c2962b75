#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/objectsize.h"
#include "layouteditor/tform1.h"
#include "platform/print/canvas.h"
#include "platform/ui/messagebox.h"
#include "tests/layouteditor/tform1_test.h"
#include "tests/support/answeredboxes.h"

// The design window of a fresh editor for the dialog tests: snapping off, the colour dialog
// answered with `nextColour` (the colour it started from kept), and every box recorded and
// answered OK.
class DesignWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<layouteditor::TForm1>();
        form->MnSnap->setChecked(false);
        form->ChooseColor = [this](print::Color start) -> std::optional<print::Color> {
            colourStart = start;
            return nextColour;
        };
        boxAnswers.emplace([this](const ui::Message& m) {
            boxes.push_back(m.text);
            return ui::Answer::Ok;
        });
    }
    void TearDown() override {
        boxAnswers.reset();
        form.reset();
    }

    template <class T>
    T& add(const std::string& name, int band, int left, int top, int width, int height) {
        auto& o = form->Layout.Add<T>(name, band);
        o.SetBounds(left, top, width, height);
        layouteditor::SizeFromBounds(o, layouteditor::SizeFlags::All());
        return o;
    }
    // Runs `step` on the modal dialog that the next command opens. A dialog that is still open a
    // while after the step (an OK that was refused) fails the test and is cancelled, so the
    // command returns instead of waiting for a user.
    static void onModal(std::function<void(QWidget*)> step) {
        QTimer::singleShot(0, [step] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            step(modal);
            QTimer::singleShot(5000, modal, [dialog = QPointer<QWidget>(modal)] {
                if (dialog != nullptr && dialog->isVisible()) {
                    ADD_FAILURE() << dialog->objectName().toStdString() << " is still open after its step";
                    if (auto* d = qobject_cast<QDialog*>(dialog.data())) {
                        d->reject();
                    } else {
                        dialog->close();
                    }
                }
            });
        });
    }

    EditorEnvironment env;
    std::unique_ptr<layouteditor::TForm1> form;
    std::optional<testsupport::AnsweredBoxes> boxAnswers;
    std::vector<std::string> boxes;
    std::optional<print::Color> nextColour = print::kRed;
    print::Color colourStart = 0;
};
