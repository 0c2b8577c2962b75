#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace ui {
class DataSource;
class DeferredExit;
}  // namespace ui

namespace estimate {

// A data-aware edit of the cover sheet: shows one field of the data source's current row and
// writes what is typed into it through the field's set-text handler when the edit is left or Enter
// is pressed, so the field's rules run. A refused text (a rule's silent abort or an error, which
// is shown) is put back to the field's value and the focus stays.
//
// Leaving the edit by a focus change writes the text after that change is over, since a rule may
// ask a question (ui::DeferredExit); until then any input (a key, a click, a shortcut) writes it
// first.
class CoverEdit : public QLineEdit {
    Q_OBJECT

public:
    // Key filters of the cover's code fields: digits, or digits and the four operators. Both let
    // a decimal point through, so that a fraction is never read as a whole number; a Digits box
    // refuses it with a message when it is written, an Expression's field decides.
    enum Filter { NoFilter = 0, Digits = 1, Expression = 2 };

    CoverEdit(ui::DataSource* source, std::string field, QWidget* parent = nullptr);

    const std::string& fieldName() const { return field_; }
    // Shows the field's text again.
    void refresh();
    // Writes the typed text into the field; false when it was refused.
    bool commit();
    // Writes the text of an edit left by a focus change now, or the text typed so far into the
    // edit that has the keys; false when it was refused.
    bool commitTyped();

    std::string caption;  // the box's label: a value that is no number or out of range is named by it
    int guidance = 0;     // input guidance number of the status bar
    int guideKind = -1;   // code guide list shown on entering; -1 hides the guide
    Filter filter = NoFilter;
    // Runs when the focus enters (after the guidance) and leaves the edit.
    std::function<void()> onEnter;
    std::function<void()> onExit;
    // Runs for every key pressed (before the filter).
    std::function<void(QKeyEvent*)> onKeyDown;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool accepts(QKeyEvent* event);
    bool leave();

    ui::DataSource* source_;
    std::string field_;
    bool committing_ = false;
    ui::DeferredExit* exit_;  // owned by this edit; holds the leave until the focus change is over
};

}  // namespace estimate
