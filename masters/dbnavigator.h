#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <set>

#include "platform/ui/datasource.h"

class QToolButton;
class TZEGrid;

namespace masters {

// The button bar of the master dialogs: moves through the rows of the table object behind a data
// source and starts, posts or cancels its edits. Every button acts on the table object itself, so
// the table object's events (validation, before-delete refusals, after-post counts) run as they do
// for the grid. A refused action throws to the caller, and from a click to the application's error
// handler; the bar then shows the state the table object is left in.
class DBNavigator : public QWidget {
    Q_OBJECT

public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel };
    static constexpr int kButtonCount = 9;

    explicit DBNavigator(QWidget* parent = nullptr);
    ~DBNavigator() override;

    ui::DataSource* DataSource() const { return source_; }
    // The data source the buttons act on (not owned); nullptr disables every button.
    void setDataSource(ui::DataSource* source);

    // The buttons shown; every button by default.
    void setVisibleButtons(const std::set<TNavigateBtn>& buttons);

    // Whether the delete button asks before it deletes (on by default).
    bool ConfirmDelete = true;

    // What a click on the button does.
    void BtnClick(TNavigateBtn button);
    QToolButton* button(TNavigateBtn button) const { return buttons_[static_cast<std::size_t>(button)]; }

    // The text of the delete confirmation.
    static constexpr const char* kDeleteQuestion = "レコードを削除しますか？";

private:
    void updateButtons();
    // The grid over the data source whose cell editor has the keys, if any.
    TZEGrid* gridWithOpenCell() const;
    // Puts the open cells' text into the row; false when a value was refused.
    bool takeOpenCell();
    // The shown grid of this window over the data source, if any.
    TZEGrid* gridOfSource() const;

    QPointer<ui::DataSource> source_;
    std::array<QToolButton*, kButtonCount> buttons_{};  // children of this widget
    QMetaObject::Connection stateConnection_;
    QMetaObject::Connection dataConnection_;
    QMetaObject::Connection focusConnection_;
};

}  // namespace masters
