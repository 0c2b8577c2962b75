/*
 * Lets the user set the filter of a list browser: order state, document kind, date range, three
 * master codes and file kinds. The dialog is filled from the browser's Filter when it is built,
 * and the same fields are written back only when OK passes the date check, so a cancel changes
 * nothing. Each master has an edit, a label and a grid that are kept in step, a typed code moving
 * the grid and a chosen row filling the edit. Leaving an edit queues its check until the focus
 * change is over. In the filter a code or date of 0 means that none is set.
 */
#include "shell/tfrmsibo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/text/datetime.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "shell/tfrmhyo3.h"

namespace shell {
namespace {

using ui::qs;

// Packs the date into one number, so 5 March 2024 becomes 20240305. A date that cannot be decoded
// gives 0.
std::int32_t todayNumber() {
    const auto parts = text::decodeDateTime(text::today());
    return parts ? parts->year * 10000 + parts->month * 100 + parts->day : 0;
}

// Empty or non-numeric text gives 0, the value that stands for no code in the filter.
int codeOf(const QLineEdit* edit) {
    bool ok = false;
    const int v = edit->text().toInt(&ok);
    return ok ? v : 0;
}

// A date number as year, month and day in three edits.
void showDate(std::int32_t date, QLineEdit* year, QLineEdit* month, QLineEdit* day) {
    // For 20240305 the year is 2024, the month 202403 % 100 = 3 and the day 5. Month and day are
    // written without leading zeros.
    year->setText(QString::number(date / 10000));
    month->setText(QString::number(date / 100 % 100));
    day->setText(QString::number(date % 100));
}

// The focus moves after the message box has closed. A null edit means that only the message is
// shown.
void refuse(std::string_view message, QLineEdit* focus) {
    ui::messageBox(message, ui::MessageKind::Error);
    if (focus != nullptr) {
        focus->setFocus();
    }
}

}  // namespace

// The lists are moved in before FormCreate fills the grids from them. They must not change
// afterwards, because grid rows and entries are matched by position.
TFrmSibo::TFrmSibo(TFrmHyo3& browser, MasterLists masters)
    : QDialog(&browser), browser_(browser), masters_(std::move(masters)) {
    today = todayNumber;
    FrmSibo = this;
    FormCreate();
}

TFrmSibo::~TFrmSibo() {
    if (FrmSibo == this) {
        FrmSibo = nullptr;
    }
}

// Bundles the list, edit, label, grid and message head of one master, so the code below can treat
// the three alike. It copies the widget pointers as they are now, so call it only after the boxes
// have been created. A number other than 0 or 1 gives the companies.
TFrmSibo::Master TFrmSibo::master(int m) {
    switch (m) {
        case 0:
            return {&masters_.customers, eTeiCD, lTisMei, dbTis, "\r\n提出先ｺｰﾄﾞ "};
        case 1:
            return {&masters_.persons, eTanCD, lTMei, dbTnt, "\r\n担当者ｺｰﾄﾞ "};
        default:
            return {&masters_.companies, eSyaCD, lSyaMei, DBGrid1, "\r\n自社名ｺｰﾄﾞ "};
    }
}

// Builds the groups from top to bottom and fills them from the browser's filter. The order
// matters: the master boxes must exist before the loop that fills them calls master().
void TFrmSibo::FormCreate() {
    setWindowTitle(QStringLiteral("絞り込み設定"));
    auto* layout = new QVBoxLayout(this);
    const ListFilter& f = browser_.Filter;

    const auto choice = [&](QButtonGroup*& group, const char* title, std::initializer_list<const char*> items,
                            int position) {
        auto* box = new QGroupBox(qs(title), this);
        auto* row = new QHBoxLayout(box);
        group = new QButtonGroup(this);
        int id = 0;
        for (const char* item : items) {
            auto* b = new QRadioButton(qs(item), box);
            // The ids run from 0 in the order of the items and are the values kept in the filter;
            // in the first group "受注" has id 2.
            group->addButton(b, id++);
            row->addWidget(b);
        }
        if (QAbstractButton* b = group->button(position)) {
            b->setChecked(true);
        } else {
            // A stored value without a button, for example 7 in a group of four, falls back to the
            // first choice, so one button is always checked.
            group->button(0)->setChecked(true);
        }
        layout->addWidget(box);
    };
    choice(rJyuKu, "１．受注区分", {"全て", "未定", "受注", "失注"}, f.FilterJyuKu);
    choice(rMisKu, "２．見積区分", {"全て", "見積書", "請求書", "その他"}, f.FilterMisKu);

    auto* dates = new QGroupBox(QStringLiteral("３．提出日付（西暦）"), this);
    auto* dateGrid = new QGridLayout(dates);
    const auto dateEdit = [&](QLineEdit*& e, int width, int row, int col, const char* label) {
        // The edit is passed by reference, so this sets the member itself. Its length limit also
        // picks the size: 4 characters give 56 pixels, otherwise 32.
        e = new QLineEdit(dates);
        e->setMaxLength(width);
        e->setFixedWidth(width == 4 ? 56 : 32);
        e->installEventFilter(this);
        dateGrid->addWidget(e, row, col);
        dateGrid->addWidget(new QLabel(qs(label), dates), row, col + 1);
    };
    dateEdit(eStrYY, 4, 0, 0, "年");
    dateEdit(eStrMM, 2, 0, 2, "月");
    dateEdit(eStrDD, 2, 0, 4, "日から");
    dateEdit(eEndYY, 4, 1, 0, "年");
    dateEdit(eEndMM, 2, 1, 2, "月");
    dateEdit(eEndDD, 2, 1, 4, "日まで");
    BtZen = new QPushButton(QStringLiteral("前月"), dates);
    BtKon = new QPushButton(QStringLiteral("当月"), dates);
    dateGrid->addWidget(BtZen, 0, 6);
    dateGrid->addWidget(BtKon, 1, 6);
    layout->addWidget(dates);
    // A limit of 0 leaves its three edits empty instead of showing zeros.
    if (f.FilterFrom > 0) {
        showDate(f.FilterFrom, eStrYY, eStrMM, eStrDD);
    }
    if (f.FilterTo > 0) {
        showDate(f.FilterTo, eEndYY, eEndMM, eEndDD);
    }

    const auto masterBox = [&](const char* title, QLineEdit*& edit, int width, QLabel*& label,
                               QTableWidget*& grid, std::initializer_list<const char*> columns) {
        auto* box = new QGroupBox(qs(title), this);
        auto* v = new QVBoxLayout(box);
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(box);
        // `width` is the number of characters allowed, 3 for persons and 4 for the other two. The
        // box's size on screen is the same for all.
        edit->setMaxLength(width);
        edit->setFixedWidth(56);
        edit->installEventFilter(this);
        label = new QLabel(box);
        row->addWidget(edit);
        row->addWidget(label, 1);
        v->addLayout(row);
        grid = new QTableWidget(0, static_cast<int>(columns.size()), box);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->verticalHeader()->hide();
        QStringList titles;
        for (const char* c : columns) {
            titles << qs(c);
        }
        grid->setHorizontalHeaderLabels(titles);
        grid->setMinimumHeight(110);
        v->addWidget(grid);
        layout->addWidget(box);
    };
    masterBox("４．提出先", eTeiCD, 4, lTisMei, dbTis, {"ｺｰﾄﾞ", "提出先（上）", "提出先（下）"});
    masterBox("５．担当者", eTanCD, 3, lTMei, dbTnt, {"ｺｰﾄﾞ", "担当者名"});
    masterBox("６．自社名", eSyaCD, 4, lSyaMei, DBGrid1, {"ｺｰﾄﾞ", "社名", "名称２"});

    // The order must be that of master(): customer, person, company.
    const int codes[3] = {f.FilterTeiCD, f.FilterTanCD, f.FilterSyaCD};
    for (int m = 0; m < 3; ++m) {
        const Master x = master(m);
        // The persons' grid was made with two columns, so the second name is written for the other
        // two only.
        const bool second = m != 1;
        // Row r always shows entry r. rowChosen and CodeExit rely on this to get from one to the
        // other, so the grids must not be sorted on their own.
        x.grid->setRowCount(static_cast<int>(x.entries->size()));
        for (std::size_t r = 0; r < x.entries->size(); ++r) {
            const MasterEntry& e = (*x.entries)[r];
            const int row = static_cast<int>(r);
            x.grid->setItem(row, 0, new QTableWidgetItem(QString::number(e.code)));
            x.grid->setItem(row, 1, new QTableWidgetItem(qs(e.name)));
            if (second) {
                x.grid->setItem(row, 2, new QTableWidgetItem(qs(e.name2)));
            }
        }
        if (codes[m] != 0) {
            x.edit->setText(QString::number(codes[m]));
            // A stored code that is no longer in the list stays in the edit with an empty label,
            // and no message appears while the dialog is being built.
            const MasterEntry* e = FindMasterEntry(*x.entries, codes[m]);
            x.label->setText(e != nullptr ? qs(e->name) : QString());
        }
        // The lambda keeps the number m and fetches the widgets again through master() at each
        // call, so it holds no reference to the loop's locals.
        connect(x.grid, &QTableWidget::currentCellChanged, this,
                [this, m](int row, int, int, int) { rowChosen(m, row); });
        x.grid->installEventFilter(this);
        // A click on the cell that is already current does not emit currentCellChanged. This makes
        // such a click count as a choice while no code has been entered, as after the grid got its
        // first row on focus.
        connect(x.grid, &QTableWidget::cellClicked, this, [this, m](int row, int) {
            if (master(m).edit->text().isEmpty()) {
                rowChosen(m, row);
            }
        });
    }

    auto* kinds = new QGroupBox(QStringLiteral("７．ファイルの種類"), this);
    auto* kindRow = new QHBoxLayout(kinds);
    CbV4 = new QCheckBox(QStringLiteral("見積ｿﾞﾙﾃ 6"), kinds);
    CbV3 = new QCheckBox(QStringLiteral("見積ｿﾞﾙﾃ 1-5"), kinds);
    kindRow->addWidget(CbV4);
    kindRow->addWidget(CbV3);
    // The file kinds are kept as one text of extensions, so each box is checked if its extension
    // occurs in it. OK builds the text anew from both boxes.
    CbV4->setChecked(f.Extensions.find(".mi6") != std::string::npos);
    CbV3->setChecked(f.Extensions.find(".mi5") != std::string::npos);
    layout->addWidget(kinds);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // A press on ｷｬﾝｾﾙ leaves without the checks.
    exits_.skipFor(Button2);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtZen, &QPushButton::clicked, this, [this] { BtZenClick(); });
    connect(BtKon, &QPushButton::clicked, this, [this] { BtKonClick(); });
}

void TFrmSibo::rowChosen(int m, int row) {
    const Master x = master(m);
    // The grid reports row -1 when it has no current cell; that is no choice and leaves the edit
    // as it is.
    if (row < 0 || row >= static_cast<int>(x.entries->size())) {
        return;
    }
    const MasterEntry& e = (*x.entries)[static_cast<std::size_t>(row)];
    x.edit->setText(QString::number(e.code));
    x.label->setText(qs(e.name));
}

// Checks a typed code against its list and brings label and grid into line. Empty text is accepted
// as no restriction. An unknown code is reported and returns false.
bool TFrmSibo::CodeExit(int m) {
    const Master x = master(m);
    if (x.edit->text().isEmpty()) {
        x.label->clear();
        return true;
    }
    const int code = codeOf(x.edit);
    const MasterEntry* found = FindMasterEntry(*x.entries, code);
    if (found == nullptr) {
        ui::messageBox(std::string(x.messageHead) + x.edit->text().toStdString() + " が見つかりません。",
                       ui::MessageKind::Error);
        x.label->clear();
        // The zero timer gives the focus back after the events now being handled. The edit is also
        // the timer's context, so the call is dropped if the edit is destroyed first.
        QTimer::singleShot(0, x.edit, [edit = x.edit] { edit->setFocus(); });
        return false;
    }
    // The entry found lies inside the vector, so its distance from the start is its row: the third
    // entry gives 2.
    const int row = static_cast<int>(found - x.entries->data());
    x.grid->setCurrentCell(row, 0);
    // Called directly because the line above sends no signal if that cell was already current. It
    // also rewrites the text from the entry, so "007" becomes "7".
    rowChosen(m, row);
    return true;
}

// Checks one month or day as soon as its edit is left, with `max` as its upper limit. The dates as
// a whole are checked only at OK.
bool TFrmSibo::PartExit(QLineEdit* edit, int max) {
    const std::string message = CheckSiboPart(edit->text().toStdString(), max);
    if (message.empty()) {
        return true;
    }
    ui::messageBox(message, ui::MessageKind::Error);
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    return false;
}

bool TFrmSibo::eventFilter(QObject* watched, QEvent* event) {
    if (auto* grid = qobject_cast<QTableWidget*>(watched)) {
        // A list entered by the keys with no row under the cursor is given its first row, as the
        // view would do itself, but not as a choice: the code typed (or none) stays.
        if (event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason && grid->currentRow() < 0 &&
            grid->rowCount() > 0) {
            // Without the blocker the new current cell would reach rowChosen and write the first
            // entry's code into the edit.
            const QSignalBlocker block(grid);
            grid->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
        }
        return QDialog::eventFilter(watched, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        // Digits only: a key that types anything else is dropped with a beep. Tab and Shift+Tab
        // move on to the next box, as they do everywhere.
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, pass, and so do Backspace, Enter and Escape. The
        // limit of 128 drops digits of other scripts, for example full-width ones, which isDigit()
        // alone would accept.
        const QString t = key->text();
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && !t.isEmpty() &&
            !(t.size() == 1 && (t[0].isDigit() && t[0].unicode() < 128)) && t != "\b" && t != "\r" &&
            t != "\x1b") {
            QApplication::beep();
            // Returning true ends the event here, so the edit never receives the key.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The check of the edit left may say no in a box: it runs once this focus change is over.
        exits_.later(edit, [this, edit] { return editExit(edit); });
    }
    return QDialog::eventFilter(watched, event);
}

// Picks the check that belongs to the edit just left. The year edits have none here and count as
// accepted; OK passes them to the date check.
bool TFrmSibo::editExit(QLineEdit* edit) {
    if (edit == eTeiCD) {
        return CodeExit(0);
    }
    if (edit == eTanCD) {
        return CodeExit(1);
    }
    if (edit == eSyaCD) {
        return CodeExit(2);
    }
    if (edit == eStrMM || edit == eEndMM) {
        return PartExit(edit, 12);
    }
    if (edit == eStrDD || edit == eEndDD) {
        return PartExit(edit, 31);
    }
    return true;
}

void TFrmSibo::BtZenClick() {
    showMonth(true);
}

void TFrmSibo::BtKonClick() {
    showMonth(false);
}

// Fills both ends of the date range from the current day, for the month before if `previous` is
// set. `today` is a callable member, so the date is asked for at each press.
void TFrmSibo::showMonth(bool previous) {
    const auto [from, to] = MonthRange(today(), previous);
    showDate(from, eStrYY, eStrMM, eStrDD);
    showDate(to, eEndYY, eEndMM, eEndDD);
}

// Checks the six date parts together. On a message it moves to the edit concerned and keeps the
// dialog open, and the browser's filter is not touched until this check has passed.
void TFrmSibo::Button1Click() {
    const auto text = [](const QLineEdit* e) { return e->text().toStdString(); };
    const SiboCheck check =
        CheckSiboDates({text(eStrYY), text(eStrMM), text(eStrDD), text(eEndYY), text(eEndMM), text(eEndDD)});
    if (!check.message.empty()) {
        QLineEdit* focus = nullptr;
        switch (check.focus) {
            case SiboFocus::StartYear:
                focus = eStrYY;
                break;
            case SiboFocus::StartMonth:
                focus = eStrMM;
                break;
            case SiboFocus::StartDay:
                focus = eStrDD;
                break;
            case SiboFocus::EndYear:
                focus = eEndYY;
                break;
            case SiboFocus::EndMonth:
                focus = eEndMM;
                break;
            case SiboFocus::EndDay:
                focus = eEndDD;
                break;
            case SiboFocus::None:
                // The pointer stays null, so refuse() shows the message without moving the focus.
                break;
        }
        refuse(check.message, focus);
        return;
    }
    // A reference to the browser's own filter, so the lines below change it directly and the
    // browser has the new values once the dialog closes.
    ListFilter& f = browser_.Filter;
    f.FilterJyuKu = rJyuKu->checkedId();
    f.FilterMisKu = rMisKu->checkedId();
    // The limits come from the check as ready date numbers, in the form that showDate takes apart
    // when the dialog is next opened.
    f.FilterFrom = check.from;
    f.FilterTo = check.to;
    // An emptied edit stores 0 and so removes the restriction.
    f.FilterTeiCD = codeOf(eTeiCD);
    f.FilterTanCD = codeOf(eTanCD);
    f.FilterSyaCD = codeOf(eSyaCD);
    f.Extensions = ExtensionsOf(CbV4->isChecked(), CbV3->isChecked());
    accept();
}

}  // namespace shell
