/*
 * Builds the cover sheet's boxes, labels, memo and status bar in code and keeps them in step with
 * the header and memo tables. Typed text travels from a box into its header field, where the
 * attached rules run; they answer through the hooks at the end, which set words, unlock free-text
 * boxes, move the focus and switch grid layouts. The other direction is the data sources' change
 * events, which refill the words and the memo. Rules are attached after construction and may be
 * detached again, so code that asks them for names first tests that they are there.
 */
#include "estimate/coverpage.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <utility>

#include "core/guidance.h"
#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/coverrules.h"
#include "estimate/detailentrystate.h"
#include "estimate/fieldlabels.h"
#include "estimate/mismainwindow.h"
#include "estimate/virtualkey.h"
#include "platform/db/table.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/tablemodel.h"

namespace estimate {

CoverPage::CoverPage(CoverPageHost& host, CoverRows rows)
    : host_(host),
      main_(host.mainWindow()),
      entryState_(host.entryState()),
      TblKen(rows.header),
      TblMem(rows.memo),
      DsrKen(rows.headerSource),
      DsrMem(rows.memoSource) {
    setObjectName("Tbs1");
    // The handler uses labels and radio buttons that are created further down, so no header change
    // may reach the page before the constructor has finished.
    connect(DsrKen, &ui::DataSource::DataChange, this, [this](db::Field) { refreshWords(); });
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // Boxes and words must exist before the layout step, which places them, gives them captions
    // and derives the Tab order from their positions.
    createEdits();
    createWords();
    layOutFields(*grid);
    createButtons(*outer);
    createMemo(*outer);
    createStatusBar(*outer);
}

CoverPage::~CoverPage() = default;

void CoverPage::attachRules(CoverMasters masters) {
    // The page is itself the host that the rules call back. If rules are already attached, the new
    // sheet is built before the old one is destroyed; detachRules first avoids having both at
    // once.
    CoverHost& coverHost = *this;
    cover_ = std::make_unique<CoverSheet>(TblKen, masters, coverHost);
}

void CoverPage::detachRules() {
    cover_.reset();
}

// --- building ---

CoverEdit* CoverPage::coverEdit(const char* name, const char* field, int guidance, int guideKind, int filter,
                                int maxLength) {
    auto* e = new CoverEdit(DsrKen, field, this);
    // The edit's constructor named it after its field; the control name replaces that.
    e->setObjectName(name);
    e->guidance = guidance;
    e->guideKind = guideKind;
    e->filter = static_cast<CoverEdit::Filter>(filter);
    if (maxLength > 0) {
        e->setMaxLength(maxLength);
        // A code box is as wide as its code: the names beside it get the room.
        if (maxLength <= 4) {
            // Room for two more digits than the code has, plus 16 pixels for the frame: a
            // four-digit box is six zeros wide.
            e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QString(maxLength + 2, u'0')) + 16);
        }
    }
    // Entering the box shows its guide list, or hides the list when the kind is -1; the second
    // argument is true just for a request by F1.
    e->onEnter = [this, e] { main_.codeGuide(e->guideKind, false); };
    if (guideKind >= 0) {
        e->onKeyDown = [this, e](QKeyEvent* k) {
            // The key is noted before the edit handles it. When Enter then writes the field, the
            // rule hooks can already read from FLastKey which key caused the change.
            entryState_.FLastKey = virtualKey(k);
            if (k->key() == Qt::Key_F1) {
                main_.codeGuide(e->guideKind, true);
            }
        };
    } else {
        e->onKeyDown = [this](QKeyEvent* k) { entryState_.FLastKey = virtualKey(k); };
    }
    // The list keeps the order of creation, not of the screen; refresh and commitCover walk it in
    // this order.
    edits_.push_back(e);
    return e;
}

void CoverPage::createEdits() {
    constexpr int D = CoverEdit::Digits;
    EditMisNo2 = coverEdit("EditMisNo2", "fMisNo2", 1, -1, 0);
    EditTeiNengou = coverEdit("EditTeiNengou", "fNengo2", 22, -1, 0);
    EditTeiNengou->setMaximumWidth(
        EditTeiNengou->fontMetrics().horizontalAdvance(QStringLiteral("令和令和")) + 16);
    // Four digits: without an era the field shows and takes the whole western year.
    EditTeiYY = coverEdit("EditTeiYY", "fYY2", 2, -1, D, 4);
    EditTeiMM = coverEdit("EditTeiMM", "fMM2", 2, -1, D, 2);
    EditTeiDD = coverEdit("EditTeiDD", "fDD2", 2, -1, D, 2);
    EditTeiCD = coverEdit("EditTeiCD", "fTeiCD", 3, 0, D, 4);
    EditTeiSaki = coverEdit("EditTeiSaki", "fTei1", 4, -1, 0);
    EditTeiSaki2 = coverEdit("EditTeiSaki2", "fTei2", 5, -1, 0);
    EditKeiCD = coverEdit("EditKeiCD", "fKeiCD", 6, -1, D, 1);
    EditKeisyo = coverEdit("EditKeisyo", "fKeisyo", 21, -1, 0);
    EditTanRistu = coverEdit("EditTanRistu", "fTRitsu", 7, -1, D, 3);
    EditHasu = coverEdit("EditHasu", "fHasu", 8, -1, D, 1);
    EditTanCD = coverEdit("EditTanCD", "fTanCD", 9, 1, D, 3);
    EditTanMei = coverEdit("EditTanMei", "fTMei", 10, -1, 0);
    EditKouMei = coverEdit("EditKouMei", "fKMei", 11, 2, 0);
    EditKouBasyo = coverEdit("EditKouBasyo", "fKBasyo", 12, 2, 0);
    EditYuuKigen = coverEdit("EditYuuKigen", "fKigen", 13, 2, 0);
    EditBikou = coverEdit("EditBikou", "fBikou", 14, 2, 0);
    EdGaiyo = coverEdit("EdGaiyo", "fGaiyo", 44, 2, 0);
    EdHarai = coverEdit("EdHarai", "fHarai", 45, 2, 0);
    EditInsHyoudai = coverEdit("EditInsHyoudai", "fPHyo", 15, -1, D, 1);
    EditHyodai = coverEdit("EditHyodai", "fHyodai", 16, -1, 0);
    EditJyuKu = coverEdit("EditJyuKu", "fJyuKu", 17, -1, D, 1);
    EditRou1 = coverEdit("EditRou1", "fRoumu1", 18, -1, CoverEdit::Expression);
    EditRou2 = coverEdit("EditRou2", "fRoumu2", 18, -1, CoverEdit::Expression);
    EditRou3 = coverEdit("EditRou3", "fRoumu3", 18, -1, CoverEdit::Expression);
    EditRou4 = coverEdit("EditRou4", "fRoumu4", 18, -1, CoverEdit::Expression);
    EditRou5 = coverEdit("EditRou5", "fRoumu5", 18, -1, CoverEdit::Expression);
    EditSyoSyori = coverEdit("EditSyoSyori", "fZSyori", 19, -1, D, 1);
    // No key filter here, but the three-character limit counts a decimal point as well.
    EditSyoZei = coverEdit("EditSyoZei", "fZRitsu", 50, -1, 0, 3);
    EditSyoHasu = coverEdit("EditSyoHasu", "fZHasu", 51, -1, D, 1);
    EditTanKu = coverEdit("EditTanKu", "fTanKu", 64, -1, D, 1);
    EditMemo = coverEdit("EditMemo", "fMemo", 20, -1, 0);
    DbSyaCD = coverEdit("DbSyaCD", "fSyaCD", 41, 6, D, 4);
    EdGrpCD = coverEdit("EdGrpCD", "fGrpCD", 60, 9, D, 3);
    // A read-only edit writes nothing when it is committed, so the group code cannot be changed by
    // typing. Click focus makes Tab pass it by while still letting the mouse select its text.
    EdGrpCD->setReadOnly(true);
    EdGrpCD->setFocusPolicy(Qt::ClickFocus);
    EdGrpMei = coverEdit("EdGrpMei", "fGrpMei", 61, -1, 0);
    // The honorific and print title are typed only for their free-text codes.
    for (CoverEdit* e : {EditKeisyo, EditHyodai}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
    }
    // These two boxes replace the handler set by coverEdit, because their hooks move the focus
    // forward and must know whether the user is going back with Shift. Shift counts just when it
    // is the sole modifier. Nothing is lost for F1, as neither box has a guide list.
    for (CoverEdit* e : {EditKeiCD, EditInsHyoudai}) {
        e->onKeyDown = [this](QKeyEvent* k) {
            entryState_.FLastKey = virtualKey(k);
            entryState_.FShiftDown = k->modifiers() == Qt::ShiftModifier;
        };
    }
    // Runs after the typed code has been accepted and written, so the exit check reads the field
    // rather than the box.
    EditJyuKu->onExit = [this] { EditJyuKuExit(); };
}

void CoverPage::createWords() {
    const auto word = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    EditTanHa = word("EditTanHa");
    EditZei = word("EditZei");
    EditHaName = word("EditHaName");
    EditJMei = word("EditJMei");
    EditTankaMei = word("EditTankaMei");
    DbSyaMei = word("DbSyaMei");
    // The array holds the addresses of the six members, so the loop can assign them in turn.
    QLabel** jyo[] = {&DBJyo1, &DBJyo2, &DBJyo3, &DBJyo4, &DBJyo5, &DBJyo6};
    for (int i = 0; i < 6; ++i) {
        *jyo[i] = word(("DBJyo" + std::to_string(i + 1)).c_str());
    }
}

void CoverPage::layOutFields(QGridLayout& grid) {
    int row = 0;
    // The boxes as the screen shows them, top to bottom and left to right within a row: the order
    // Tab takes (the boxes were made in another order).
    std::vector<QWidget*> screenOrder;
    const auto put = [&](const char* caption, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
        grid.addWidget(new QLabel(caption, this), row, 0);
        for (QWidget* w : {a, b, c}) {
            // The caption is what an input error names the box by. Boxes grouped in one cell, such
            // as the date parts, are not edits at this level and keep an empty caption, so their
            // messages name no box.
            if (auto* e = qobject_cast<CoverEdit*>(w)) {
                e->caption = caption;
            }
            if (w != nullptr) {
                screenOrder.push_back(w);
            }
        }
        grid.addWidget(a, row, 1);
        if (b != nullptr) {
            grid.addWidget(b, row, 2);
        }
        if (c != nullptr) {
            grid.addWidget(c, row, 3);
        }
        ++row;
    };
    // The code column is as wide as its widest code or number; the two columns of names beside it
    // share the rest.
    grid.setColumnStretch(2, 1);
    grid.setColumnStretch(3, 1);
    // Several fields side by side in one cell.
    const auto inOneCell = [this](std::initializer_list<QWidget*> fields) {
        auto* cell = new QWidget(this);
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : fields) {
            // Adding a box to this layout also makes the cell its parent, which the search for
            // direct children below depends on.
            layout->addWidget(w);
        }
        return cell;
    };
    // A row whose field spans the three columns beside its caption.
    const auto putWide = [&](QWidget* caption, QWidget* w) {
        grid.addWidget(caption, row, 0);
        grid.addWidget(w, row++, 1, 1, 3);
        screenOrder.push_back(w);
    };
    put("見積No.", EditMisNo2);
    put("日付", inOneCell({EditTeiNengou, EditTeiYY, EditTeiMM, EditTeiDD}));
    put("提出先ｺｰﾄﾞ", EditTeiCD, EditTeiSaki, EditTeiSaki2);
    put("敬称", EditKeiCD, EditKeisyo);
    put("単価率", EditTanRistu, EditHasu, EditTanHa);
    put("担当者ｺｰﾄﾞ", EditTanCD, EditTanMei);
    // The six term rows are captioned by the names the estimate keeps for them (set as it loads).
    for (const auto& [caption, field] : {std::pair<QWidget*, QWidget*>{DBJyo1, EditKouMei},
                                         {DBJyo2, EditKouBasyo},
                                         {DBJyo3, EditYuuKigen},
                                         {DBJyo4, EditBikou},
                                         {DBJyo5, EdGaiyo},
                                         {DBJyo6, EdHarai}}) {
        putWide(caption, field);
    }
    put("印刷表題", EditInsHyoudai, EditHyodai);
    put("受注区分", EditJyuKu, EditJMei);
    put("消費税処理", EditSyoSyori, EditZei);
    put("消費税率", EditSyoZei, EditSyoHasu, EditHaName);
    put("単価区分", EditTanKu, EditTankaMei);
    put("自社名ｺｰﾄﾞ", DbSyaCD, DbSyaMei);
    put("ｸﾞﾙｰﾌﾟ", EdGrpCD, EdGrpMei);
    putWide(new QLabel("労務単価", this), inOneCell({EditRou1, EditRou2, EditRou3, EditRou4, EditRou5}));
    putWide(new QLabel("ﾒﾓ", this), EditMemo);
    // Passes the next free row, since the counter has moved past the last row placed.
    createPriorityChoice(grid, row);
    // A cell of several boxes stands for its boxes, in their order.
    std::vector<CoverEdit*> boxes;
    for (QWidget* w : screenOrder) {
        if (auto* e = qobject_cast<CoverEdit*>(w)) {
            boxes.push_back(e);
        } else {
            // The date cell, for example, yields era, year, month and day in the order they were
            // added. Plain labels in the list have no edits inside and add nothing, so words never
            // become Tab stops here.
            for (auto* e : w->findChildren<CoverEdit*>(Qt::FindDirectChildrenOnly)) {
                boxes.push_back(e);
            }
        }
    }
    // Each call links one pair, so the chain must be built from front to back: 1 to 2, then 2 to
    // 3.
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        QWidget::setTabOrder(boxes[i - 1], boxes[i]);
    }
}

void CoverPage::createPriorityChoice(QGridLayout& grid, int row) {
    // The common parent makes the two radio buttons exclude each other, apart from any others on
    // the page.
    auto* yusen = new QWidget(this);
    yusen->setObjectName("DBRadioGroup1");
    auto* yl = new QHBoxLayout(yusen);
    // No margins of its own: at the window's size the row is as tall as the others, not cut.
    yl->setContentsMargins(0, 0, 0, 0);
    DBRadioGroup1Item1 = new QRadioButton("項目優先", yusen);
    DBRadioGroup1Item2 = new QRadioButton("品名優先", yusen);
    yl->addWidget(DBRadioGroup1Item1);
    yl->addWidget(DBRadioGroup1Item2);
    yl->addStretch();
    grid.addWidget(new QLabel("明細第１画面", this), row, 0);
    grid.addWidget(yusen, row, 1, 1, 3);
    const auto yusenClicked = [this](const char* code) {
        host_.runGuarded([this, code] {
            // The field is written just when the data source agrees to go into edit state;
            // otherwise the click changes nothing in the header.
            if (DsrKen->Edit()) {
                TblKen.field("fYusen").setString(code);
            }
        });
    };
    // The clicked signal comes from the user and not from setChecked, so refreshWords can set the
    // buttons without writing the header. The helper is captured by copy because it is local to
    // this method.
    connect(DBRadioGroup1Item1, &QRadioButton::clicked, this, [=] { yusenClicked("1"); });
    connect(DBRadioGroup1Item2, &QRadioButton::clicked, this, [=] { yusenClicked("2"); });
}

void CoverPage::createButtons(QVBoxLayout& outer) {
    BtTis = new QPushButton("提出先　詳細", this);
    BtTis->setObjectName("BtTis");
    BtSei = new QPushButton("請求項目", this);
    BtSei->setObjectName("BtSei");
    CoverPageHost* h = &host_;
    connect(BtTis, &QPushButton::clicked, this, [h] { h->runGuarded([h] { h->showSubmitterDetails(); }); });
    connect(BtSei, &QPushButton::clicked, this, [h] { h->runGuarded([h] { h->showBillingItems(); }); });
    // Stays disabled until printTitleChanged reports title code 2.
    BtSei->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtTis);
    buttons->addWidget(BtSei);
    buttons->addStretch();
    outer.addLayout(buttons);
}

void CoverPage::createMemo(QVBoxLayout& outer) {
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName("DBMemo1");
    outer.addWidget(DBMemo1);
    connect(DsrMem, &ui::DataSource::DataChange, this, [this](db::Field) {
        // While the user types, the text is left alone: refilling it would throw the cursor back
        // to the start. An open but empty memo table clears the box.
        if (!DBMemo1->hasFocus() && TblMem.active()) {
            DBMemo1->setPlainText(TblMem.isEmpty() ? QString() : ui::qs(TblMem.field("fMemo").asString()));
        }
    });
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        // Filling the box from the table raises this signal too. The focus test tells typing from
        // such a refill, which would otherwise put the table into edit state and mark the estimate
        // as modified.
        if (!DBMemo1->hasFocus() || !TblMem.active()) {
            return;
        }
        host_.runGuarded([this] {
            // The first keystroke opens the record: an empty table gets a new one carrying the
            // estimate's key, otherwise the current one is edited. Later keystrokes find the table
            // in edit or insert state and just replace the text. Nothing is posted here.
            if (TblMem.state() == db::TableState::Browse) {
                if (TblMem.isEmpty()) {
                    TblMem.append();
                    TblMem.field("fMisNo").setString(host_.key());
                } else {
                    TblMem.edit();
                }
            }
            TblMem.field("fMemo").setString(DBMemo1->toPlainText().toStdString());
            host_.markModified();
        });
    });
}

void CoverPage::createStatusBar(QVBoxLayout& outer) {
    StBar5 = new QStatusBar(this);
    StBar5->setObjectName("StBar5");
    StBar5->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StBar5);
        // refreshStatusDates finds the panels by these names, numbered 0 to 2.
        panel->setObjectName(QString("StBar5Panel%1").arg(i));
        panel->setMinimumWidth(160);
        StBar5->addWidget(panel);
    }
    outer.addWidget(StBar5);
}

// --- showing ---

void CoverPage::refresh() {
    // Refreshing an edit discards text typed but not yet written, so call commitCover first where
    // that text must be kept.
    for (CoverEdit* e : edits_) {
        e->refresh();
    }
    if (TblMem.active() && !TblMem.isEmpty()) {
        DBMemo1->setPlainText(ui::qs(TblMem.field("fMemo").asString()));
    }
}

void CoverPage::refreshWords() {
    if (!TblKen.active() || TblKen.isEmpty()) {
        return;
    }
    const auto setWord = [](QLabel* l, std::string_view w) {
        // An empty word leaves the label showing what it had.
        if (!w.empty()) {
            l->setText(ui::qs(w));
        }
    };
    setWord(EditTanHa, RoundingWord(TblKen.field("fHasu").asString()));
    setWord(EditZei, TaxModeWord(TblKen.field("fZSyori").asString()));
    setWord(EditHaName, RoundingWord(TblKen.field("fZHasu").asString()));
    setWord(EditJMei, OrderStatusWord(TblKen.field("fJyuKu").asString()));
    setWord(EditTankaMei, PriceKindWord(TblKen.field("fTanKu").asString()));
    QLabel* jyo[] = {DBJyo1, DBJyo2, DBJyo3, DBJyo4, DBJyo5, DBJyo6};
    for (int i = 0; i < 6; ++i) {
        std::string name = TblKen.field("fJyo" + std::to_string(i + 1)).asString();
        // The older formats keep four condition names: the others are shown (not stored) as the
        // condition-name master names them for the estimate's print title, so no box is without
        // its caption.
        if (name.empty() && cover_) {
            const std::string title = TblKen.field("fPHyo").asString();
            // Title 3 asks for the third title's names, and a blank or other code falls back to
            // title 1. Condition numbers start at 1, so the first label asks for number 1.
            name = cover_->ConditionName(title == "2" || title == "3" ? title[0] - '0' : 1, i + 1);
        }
        jyo[i]->setText(ui::qs(name));
    }
    // Without attached rules the company name is blanked, unlike the words above, which keep their
    // text.
    DbSyaMei->setText(
        ui::qs(cover_ ? cover_->OwnCompanyName(TblKen.field("fSyaCD").asInteger()) : std::string()));
    const std::string yusen = TblKen.field("fYusen").asString();
    // Checking one button clears the other. Qt ignores unchecking the checked button of such a
    // pair, so with a code other than 1 or 2 the earlier choice stays visible.
    DBRadioGroup1Item1->setChecked(yusen == "1");
    DBRadioGroup1Item2->setChecked(yusen == "2");
}

void CoverPage::refreshStatusDates(bool clearEmpty) {
    const char* prefixes[] = {"作成　", "修正　", "印刷　"};
    const char* fields[] = {"fCrDate", "fEdDate", "fPrDate"};
    for (int i = 0; i < 3; ++i) {
        const double d = TblKen.field(fields[i]).asFloat();
        auto* panel = StBar5->findChild<QLabel*>(QString("StBar5Panel%1").arg(i));
        // A date value of 0 means there is none; the panel then keeps its text unless the caller
        // asks for clearing. The three prefixes and fields must stay in the same order.
        if (d != 0) {
            panel->setText(ui::qs(std::string(prefixes[i]) + text::formatDateTime("yyyy/mm/dd", d)));
        } else if (clearEmpty) {
            panel->clear();
        }
    }
}

void CoverPage::showCoverGuidance() {
    // While another page is in front, the status bar's text is left to it.
    if (!host_.coverShown()) {
        return;
    }
    // The cover's boxes show theirs as the keys enter them; a box that has them already, or a
    // control without guidance, would leave the text of the page or the window before.
    if (auto* e = qobject_cast<CoverEdit*>(QApplication::focusWidget()); e != nullptr && isAncestorOf(e)) {
        core::ShowInputGuide(e->guidance);
    } else {
        main_.setStatusPanel(0, {});
        main_.setStatusPanel(1, {});
    }
}

CoverEdit* CoverPage::commitCover() {
    for (CoverEdit* e : edits_) {
        // Writes a pending leave at once, including its exit hook, and otherwise the text typed so
        // far. The first refusal ends the walk: that edit is returned and later ones remain
        // unwritten, while null means all were accepted. A bad order status found by the exit hook
        // does not count as a refusal.
        if (!e->commitTyped()) {
            return e;
        }
    }
    return nullptr;
}

// --- cover hooks ---

void CoverPage::EditJyuKuExit() {
    const std::string code = TblKen.field("fJyuKu").asString();
    if (CheckOrderStatusCode(code)) {
        ui::messageBox(kMsgOrderStatusCode, ui::MessageKind::Warning);
        // The focus is set from the event loop, after the current focus handling is done, so that
        // nothing still running moves it away again. Naming the box as context drops the call if
        // the box is destroyed first.
        QTimer::singleShot(0, EditJyuKu, [e = EditJyuKu] { e->setFocus(); });
        return;
    }
    // An empty code is shown with the word for 1, though the field itself stays empty.
    EditJMei->setText(ui::qs(OrderStatusWord(code.empty() ? std::string_view("1") : std::string_view(code))));
}

ui::Answer CoverPage::message(const ui::Message& box) {
    return ui::messageBox(box);
}

void CoverPage::codeFound(GuideKind, int) {}

void CoverPage::honorificChanged(std::string_view code) {
    // Code 4 is the free-text honorific: its box becomes writable and a Tab stop. For other codes
    // it is locked and reached by click.
    const bool free = code == "4";
    EditKeisyo->setReadOnly(!free);
    EditKeisyo->setFocusPolicy(free ? Qt::StrongFocus : Qt::ClickFocus);
    // Moves on just after a forward Tab or Enter; when a mouse click ended the entry, the focus
    // stays where the user clicked. The free-text box is next if unlocked, otherwise the rate box,
    // skipping the locked one.
    if ((entryState_.FLastKey == kVkTab || entryState_.FLastKey == kVkReturn) && !entryState_.FShiftDown) {
        QWidget* next = free ? static_cast<QWidget*>(EditKeisyo) : static_cast<QWidget*>(EditTanRistu);
        QTimer::singleShot(0, next, [next] { next->setFocus(); });
    }
}

void CoverPage::printTitleChanged(std::string_view oldCode, std::string_view newCode, int oldPattern) {
    // Code 3 is the free-text title, handled like honorific code 4 but with the construction name
    // as the box to skip to.
    const bool free = newCode == "3";
    EditHyodai->setReadOnly(!free);
    EditHyodai->setFocusPolicy(free ? Qt::StrongFocus : Qt::ClickFocus);
    if ((entryState_.FLastKey == kVkTab || entryState_.FLastKey == kVkReturn) && !entryState_.FShiftDown) {
        QWidget* next = free ? static_cast<QWidget*>(EditHyodai) : static_cast<QWidget*>(EditKouMei);
        QTimer::singleShot(0, next, [next] { next->setFocus(); });
    }
    host_.offerPatternMenu(newCode != "2");
    BtSei->setEnabled(newCode == "2");
    // Title 2 has its own grid layout, number 2. Each switch stores the layout being left before
    // loading the other, or the user's column changes would be lost. Going from 2 to 1 stores 2
    // and loads 1; going from 1 to 2 stores under the old pattern number. A change between 1 and 3
    // touches no layout.
    if (oldCode == "2" && newCode != "2") {
        main_.StoreGridLayout(2);
        main_.LoadGridLayout(1);
        host_.checkStandardPattern();
    } else if (newCode == "2" && oldCode != "2") {
        main_.StoreGridLayout(oldPattern);
        main_.LoadGridLayout(2);
    }
}

int CoverPage::gridPatternNo() {
    return host_.gridPatternNo();
}

void CoverPage::taxModeChanged(std::string_view, std::string_view newMode) {
    EditZei->setText(ui::qs(TaxModeWord(newMode)));
    // The word and the grid's tax columns change together, both from the new mode; the old one is
    // not needed.
    host_.showTaxColumns(newMode);
}

void CoverPage::roundingWordChanged(std::string_view word) {
    EditTanHa->setText(ui::qs(word));
}

void CoverPage::recalculate() {
    host_.recalculate();
}

}  // namespace estimate
