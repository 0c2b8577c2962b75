#include "masters/dbnavigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>

#include "core/ui/tzegrid.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"

namespace masters {

namespace {

struct ButtonText {
    const char* glyph;
    const char* hint;
};

constexpr std::array<ButtonText, DBNavigator::kButtonCount> kTexts{{
    {"|◀", "先頭レコード"},
    {"◀", "前のレコード"},
    {"▶", "次のレコード"},
    {"▶|", "最後のレコード"},
    {"＋", "レコードの挿入"},
    {"－", "レコードの削除"},
    {"▲", "レコードの編集"},
    {"✓", "編集の確定"},
    {"✕", "編集の取り消し"},
}};

}  // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kTexts[static_cast<std::size_t>(i)].glyph));
        b->setToolTip(QString::fromUtf8(kTexts[static_cast<std::size_t>(i)].hint));
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(25);
        const auto which = static_cast<TNavigateBtn>(i);
        connect(b, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
        layout->addWidget(b);
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    // A cell editor opening or closing changes what ✓ can do.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, &DBNavigator::updateButtons);
    updateButtons();
}

// The focus moves while the widgets go (a child losing it): the buttons are gone by then.
DBNavigator::~DBNavigator() {
    disconnect(focusConnection_);
}

TZEGrid* DBNavigator::gridWithOpenCell() const {
    // The cell being typed into has the keys (the buttons take none): its grid is the focus
    // widget or the editor's grandparent.
    if (source_ == nullptr) {
        return nullptr;
    }
    for (QWidget* w = QApplication::focusWidget(); w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (auto* grid = qobject_cast<TZEGrid*>(w)) {
            return grid->DataSource() == source_ && grid->EditorMode() ? grid : nullptr;
        }
    }
    return nullptr;
}

bool DBNavigator::takeOpenCell() {
    TZEGrid* grid = gridWithOpenCell();
    if (grid == nullptr) {
        return true;
    }
    ui::TableModel* model = grid->Model();
    const std::exception_ptr before = model != nullptr ? model->lastError() : nullptr;
    grid->setEditorMode(false);
    // A refused value has been said so; the row is left as it is.
    return model == nullptr || model->lastError() == before;
}

void DBNavigator::setDataSource(ui::DataSource* source) {
    disconnect(stateConnection_);
    disconnect(dataConnection_);
    source_ = source;
    if (source != nullptr) {
        stateConnection_ = connect(source, &ui::DataSource::StateChange, this, &DBNavigator::updateButtons);
        dataConnection_ =
            connect(source, &ui::DataSource::Notified, this, [this](db::Notify what, db::Field) {
                if (what != db::Notify::FieldChanged) {
                    updateButtons();
                }
            });
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(const std::set<TNavigateBtn>& visible) {
    for (int i = 0; i < kButtonCount; ++i) {
        buttons_[static_cast<std::size_t>(i)]->setVisible(visible.count(static_cast<TNavigateBtn>(i)) != 0);
    }
}

void DBNavigator::BtnClick(TNavigateBtn button) {
    db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    if (table == nullptr || !table->active()) {
        return;
    }
    // Whatever happens, the buttons follow the state the table object is left in.
    struct Refresh {
        DBNavigator* self;
        ~Refresh() { self->updateButtons(); }
    } refresh{this};
    // A button that leaves the row or posts it takes the text of the cell being typed into first,
    // as leaving the cell does: the editor's text is not in the row until then.
    if (button != nbDelete && button != nbEdit && button != nbCancel && !takeOpenCell()) {
        return;
    }
    switch (button) {
        case nbFirst:
            table->first();
            break;
        case nbPrior:
            table->prior();
            break;
        case nbNext:
            table->next();
            break;
        case nbLast:
            table->last();
            break;
        case nbInsert:
            // A new row not typed into yet (Down past the last row made one) is the row asked
            // for: inserting again would drop it under the cell being typed into.
            if (table->state() == db::TableState::Insert && !table->modified()) {
                break;
            }
            table->insert();
            break;
        case nbDelete:
            if (table->state() == db::TableState::Browse && table->isEmpty()) {
                return;
            }
            if (ConfirmDelete && ui::messageBox(kDeleteQuestion, ui::MessageKind::Confirmation,
                                                ui::Buttons::OkCancel) != ui::Answer::Ok) {
                return;
            }
            table->del();
            break;
        case nbEdit:
            table->edit();
            break;
        case nbPost:
            // A new row nothing was typed into (the one Tab from the last cell starts) holds
            // nothing to store: it is given up, not refused for its empty fields.
            if (table->state() == db::TableState::Insert && !table->modified()) {
                table->cancel();
                break;
            }
            if (table->editing()) {
                try {
                    table->post();
                } catch (...) {
                    // The cursor goes to the cell the refusal is about before the message.
                    if (TZEGrid* grid = gridOfSource()) {
                        grid->ShowRefusedField(std::current_exception());
                    }
                    throw;
                }
            }
            break;
        case nbCancel:
            table->cancel();
            break;
    }
}

TZEGrid* DBNavigator::gridOfSource() const {
    if (source_ == nullptr) {
        return nullptr;
    }
    for (TZEGrid* grid : window()->findChildren<TZEGrid*>()) {
        if (grid->DataSource() == source_ && grid->isVisible()) {
            return grid;
        }
    }
    return nullptr;
}

void DBNavigator::updateButtons() {
    db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    const bool active = table != nullptr && table->active();
    const db::TableState state = active ? table->state() : db::TableState::Inactive;
    const bool editing = state == db::TableState::Edit || state == db::TableState::Insert;
    bool empty = true;
    bool bof = true;
    bool eof = true;
    if (active && state == db::TableState::Browse) {
        empty = table->isEmpty();
        bof = table->bof();
        eof = table->eof();
    } else if (editing) {
        empty = false;
        bof = eof = false;
    }
    auto enable = [this](TNavigateBtn b, bool on) { buttons_[static_cast<std::size_t>(b)]->setEnabled(on); };
    enable(nbFirst, active && !bof);
    enable(nbPrior, active && !bof);
    enable(nbNext, active && !eof);
    enable(nbLast, active && !eof);
    enable(nbInsert, active);
    enable(nbDelete, active && !empty);
    enable(nbEdit, active && !editing);
    // On a row not being edited yet ✓ stores the cell being typed into.
    enable(nbPost, editing || (active && gridWithOpenCell() != nullptr));
    enable(nbCancel, editing);
}

}  // namespace masters
