/*
 * Builds the property dialog of one detail line and keeps it in step with the line's table.
 * FormCreate makes a bound box for each row of kMeiEdFields, adds the read-only look-up boxes and
 * fills them. Entries go through the bound boxes to the shared data source, whose DataChange
 * signal makes refreshLookups renew the boxes without a binding. The dialog ends through
 * Button2Click, which commits the boxes and posts the line, or through reject, which cancels the
 * line's edit state; closing_ tells reject that the line has been dealt with.
 */
#include "estimate/tfrmeied1.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/linecode.h"
#include "estimate/coveredit.h"
#include "estimate/lineproperties.h"
#include "platform/db/table.h"
#include "platform/ui/abort.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace estimate {
namespace {

constexpr const char* kMeiEdGrey = "QLineEdit { background: #d4d0c8; }";
constexpr const char* kMeiEdWhite = "QLineEdit { background: white; }";
constexpr const char* kMeiEdGreen = "QLineEdit { background: #ccffcc; }";

// NoFocus takes a read-only box out of the Tab order, and so out of the walk that Enter makes in
// DbMeiKeyDown. `look` counts only for a read-only box; a writable one turns white whatever was
// passed.
void setMeiEdReadOnly(QLineEdit* e, bool readOnly, const char* look = kMeiEdGrey) {
    e->setReadOnly(readOnly);
    e->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    e->setStyleSheet(readOnly ? look : kMeiEdWhite);
}

// The bound fields in the order of the form: label, field, read-only.
struct MeiEdFieldBox {
    // May be empty; FormCreate then makes the label from the last character of `field`, so fKaMei3
    // is shown as 名称3.
    const char* label;
    const char* field;
    bool readOnly;
};
// Button2Click commits the boxes in this order, so it decides which refused entry stops OK first.
// fKin, fMGen and fTeiTan must stay in the table, because FormCreate uses edit() of them without a
// null check. fKake must stay too, since its turn in the loop creates DbKake1.
constexpr MeiEdFieldBox kMeiEdFields[] = {
    {"品名", "fMei", false},         {"品種", "fHinsyu", false},      {"単位", "fTani", false},
    {"品番", "fHinban", false},      {"歩掛", "fKake", false},        {"備考", "fBikou", false},
    {"備考２", "fBikou2", false},    {"ﾏｽﾀ歩掛1", "fMKake1", false},  {"ﾏｽﾀ歩掛2", "fMKake2", false},
    {"ﾏｽﾀ歩掛3", "fMKake3", false},  {"ﾏｽﾀ歩掛4", "fMKake4", false},  {"ﾏｽﾀ歩掛5", "fMKake5", false},
    {"", "fKaMei1", false},          {"", "fKaMei2", false},          {"", "fKaMei3", false},
    {"", "fKaMei4", false},          {"", "fKaMei5", false},          {"歩掛名称", "fKaMei0", false},
    {"補給率", "fHokyu", false},     {"率1", "fRitsu1", false},       {"率2", "fRitsu2", false},
    {"外部ｺｰﾄﾞ1", "fExpCD1", false}, {"外部ｺｰﾄﾞ2", "fExpCD2", false}, {"URL", "fURL", false},
    {"地域名", "fTiiki", false},     {"日付", "fDate", false},        {"見積数量", "fMSu", false},
    {"単価", "fMTan", false},        {"見積金額", "fKin", true},      {"原価数量", "fGSu", false},
    {"原価", "fMGen", false},        {"原価金額", "fGen", true},      {"定価", "fTeiTan", false},
    {"定価金額", "fTeiKin", true},   {"ﾏｽﾀ単価", "fMasTan", false},   {"ﾏｽﾀ原価", "fMasGen", false},
    {"発注先", "fHatCD", false},
};

}  // namespace

// The line is held as a reference, so `source` needs its table before the dialog is made, and both
// must outlive it. FormCreate runs last because it reads the members; the `sources` parameter has
// been moved from by then.
TFrMeiEd1::TFrMeiEd1(ui::DataSource* source, LinePropertySources sources, QWidget* parent)
    : QDialog(parent), source_(source), line_(*source->DataSet()), sources_(std::move(sources)) {
    setWindowTitle(QStringLiteral("明細ﾌﾟﾛﾊﾟﾃｨ"));
    FormCreate();
}

TFrMeiEd1::~TFrMeiEd1() {
    if (FrMeiEd1 == this) {
        FrMeiEd1 = nullptr;
    }
}

CoverEdit* TFrMeiEd1::edit(std::string_view field) const {
    for (CoverEdit* e : edits_) {
        if (e->fieldName() == field) {
            return e;
        }
    }
    return nullptr;
}

std::string TFrMeiEd1::FormulaLegend(std::string_view formula, int kake1) {
    return CalcFormulaLegend(formula, kake1);
}

void TFrMeiEd1::FormCreate() {
    const auto plain = [this](const char* name, const char* look = kMeiEdGrey) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        setMeiEdReadOnly(e, true, look);
        return e;
    };
    EdGyoNo = plain("EdGyoNo");
    EdHinCD = plain("EdHinCD");
    EdKouNo = plain("EdKouNo");
    EdKomMei = plain("EdKomMei");
    EdGyoKu = plain("EdGyoKu");
    EdKuMei = plain("EdKuMei");
    EdHsyMei = plain("EdHsyMei");
    EdHatMei = plain("EdHatMei");
    EdFTanCD = plain("EdFTanCD", kMeiEdGreen);
    EdFSiki1 = plain("EdFSiki1", kMeiEdGreen);
    EdFSiki2 = plain("EdFSiki2", kMeiEdGreen);
    EdKSiki1 = plain("EdKSiki1", kMeiEdGreen);
    EdKSiki2 = plain("EdKSiki2", kMeiEdGreen);

    // 1. Every bound box takes the window's line data source.
    auto* header = new QGridLayout;
    const auto headerPair = [this, header](int c, const char* label, QLineEdit* code, QLineEdit* name) {
        header->addWidget(new QLabel(QString::fromUtf8(label), this), 0, c * 3);
        header->addWidget(code, 0, c * 3 + 1);
        if (name != nullptr) {
            header->addWidget(name, 0, c * 3 + 2);
        }
    };
    headerPair(0, "行", EdGyoNo, nullptr);
    headerPair(1, "品ｺｰﾄﾞ", EdHinCD, nullptr);
    headerPair(2, "工事項目", EdKouNo, EdKomMei);
    headerPair(3, "区分", EdGyoKu, EdKuMei);

    auto* grid = new QGridLayout;
    int slot = 0;
    // Fills the grid three pairs to a row. Slot 7 gives r = 2 and c = 1, so its label goes to grid
    // column 2 and its box to column 3. Boxes placed inside the loop below take slots too, which
    // puts them right after the field they belong to.
    const auto place = [&](const QString& label, QWidget* w) {
        const int r = slot / 3;
        const int c = slot % 3;
        grid->addWidget(new QLabel(label, this), r, c * 2);
        grid->addWidget(w, r, c * 2 + 1);
        ++slot;
    };
    for (const MeiEdFieldBox& f : kMeiEdFields) {
        auto* e = new CoverEdit(source_, f.field, this);
        setMeiEdReadOnly(e, f.readOnly);
        e->installEventFilter(this);
        edits_.push_back(e);
        QString label = QString::fromUtf8(f.label);
        if (label.isEmpty()) {
            label = QStringLiteral("名称") + QString::fromUtf8(f.field).right(1);
        }
        e->caption = label.toStdString();
        place(label, e);
        if (std::string_view(f.field) == "fHinsyu") {
            place(QStringLiteral("品種名"), EdHsyMei);
        } else if (std::string_view(f.field) == "fKake") {
            DbKake1 = new QComboBox(this);
            DbKake1->setObjectName("DbKake1");
            DbKake1->addItems({"1", "2", "3", "4", "5"});
            DbKake1->installEventFilter(this);
            place(QStringLiteral("歩区"), DbKake1);
        } else if (std::string_view(f.field) == "fHatCD") {
            place(QStringLiteral("発注先名"), EdHatMei);
        }
    }
    place(QStringLiteral("複合単価ｺｰﾄﾞ"), EdFTanCD);
    place(QStringLiteral("式（単価）"), EdFSiki1);
    place(QStringLiteral("式（原価）"), EdFSiki2);
    place(QStringLiteral("計算式: 式（単価）"), EdKSiki1);
    place(QStringLiteral("計算式: 式（原価）"), EdKSiki2);

    BtHinAdd = new QPushButton(QStringLiteral("品名マスタ更新"), this);
    BtHinAdd->setFocusPolicy(Qt::NoFocus);
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button1 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button2->setAutoDefault(false);
    Button1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtHinAdd);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(Button2, &QPushButton::clicked, this, &TFrMeiEd1::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TFrMeiEd1::Button1Click);
    connect(BtHinAdd, &QPushButton::clicked, this, &TFrMeiEd1::BtHinAddClick);
    connect(DbKake1, &QComboBox::activated, this, &TFrMeiEd1::DbKake1Change);
    // Keeps the unbound boxes, DbKake1 among them, level with the line. setCurrentIndex does not
    // emit activated, so this refresh does not run DbKake1Change and write to the line again.
    connect(source_, &ui::DataSource::DataChange, this, [this](db::Field) { refreshLookups(); });

    // 2. The kind's name; a price-text line takes its amount typed and keeps cost and list price.
    const int kind = line_.field("fGyoKu").asInteger();
    EdKuMei->setText(ui::qs(LineKindName(kind)));
    if (kind == core::linekind::kPriceWord) {
        setMeiEdReadOnly(edit("fKin"), false);
        setMeiEdReadOnly(edit("fMGen"), true);
        setMeiEdReadOnly(edit("fTeiTan"), true);
    }
    // 3. Only item codes go back into the item master.
    BtHinAdd->setEnabled(sources_.items.has_value() &&
                         ItemMasterUpdateAllowed(line_.field("fHinCD").asString()));
    // 4. The calculation formula of the line's category and code.
    if (db::Table* kis = sources_.formulas) {
        // The table is closed afterwards only if it was closed before. A match makes the found
        // record the current one, and the former position is not put back.
        const bool wasOpen = kis->active();
        if (!wasOpen) {
            kis->open();
        }
        const std::optional<int> code = core::ReadCode(line_.field("fHinCD"));
        if (code && kis->findKey({db::Value(line_.field("fHinsyu").asInteger()), db::Value(*code)})) {
            const int kake1 = line_.field("fKake1").asInteger();
            EdKSiki1->setText(ui::qs(FormulaLegend(kis->field("fSiki1").asString(), kake1)));
            EdKSiki2->setText(ui::qs(FormulaLegend(kis->field("fSiki2").asString(), kake1)));
        }
        if (!wasOpen) {
            kis->close();
        }
    }
    for (CoverEdit* e : edits_) {
        e->refresh();
    }
    refreshLookups();
}

// Needs DbKake1 and the plain boxes to exist, which is why DataChange is connected only after the
// form is built. `lookup` may be unset; its four boxes then stay as they are.
void TFrMeiEd1::refreshLookups() {
    EdGyoNo->setText(ui::qs(line_.field("fGyoNo").asString()));
    EdHinCD->setText(ui::qs(line_.field("fHinCD").asString()));
    EdKouNo->setText(ui::qs(line_.field("fKouNo").asString()));
    EdGyoKu->setText(ui::qs(line_.field("fGyoKu").asString()));
    const int kind = line_.field("fKake1").asInteger();
    // A factor kind of 3 selects index 2, the entry "3"; a kind outside 1 to 5, such as 0, selects
    // -1 and shows no entry.
    DbKake1->setCurrentIndex(kind >= 1 && kind <= 5 ? kind - 1 : -1);
    if (sources_.lookup) {
        EdHatMei->setText(ui::qs(sources_.lookup("fHatMei")));
        EdFTanCD->setText(ui::qs(sources_.lookup("fFTanCD")));
        EdFSiki1->setText(ui::qs(sources_.lookup("fFSiki1")));
        EdFSiki2->setText(ui::qs(sources_.lookup("fFSiki2")));
    }
}

bool TFrMeiEd1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control != nullptr && DbMeiKeyDown(control, static_cast<QKeyEvent*>(event))) {
            return true;
        }
    } else if (watched == DbKake1 && event->type() == QEvent::FocusIn) {
        DbKake1Enter();
    }
    return QDialog::eventFilter(watched, event);
}

// Enter goes to the next box, Shift+Enter to the one before. A used key must be reported as such:
// passed on to QDialog, Enter can click a default button and Escape calls reject.
bool TFrMeiEd1::DbMeiKeyDown(QWidget* control, QKeyEvent* key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Leaving the box completes its entry through the field's rules.
        focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    // In DbKake1, Escape puts back the name noted by DbKake1Enter instead of closing the dialog.
    // Only fKaMei0 is written; fKake1 is not touched.
    if (key->key() == Qt::Key_Escape && control == DbKake1) {
        if (source_->Edit()) {
            line_.field("fKaMei0").setString(rememberedName_);
        }
        return true;
    }
    return false;
}

void TFrMeiEd1::DbKake1Enter() {
    rememberedName_ = line_.field("fKaMei0").asString();
}

// Takes a factor kind picked by the user: index 2 writes "3" to fKake1 and copies fKaMei3 into
// fKaMei0. fKake1 goes first, so if its rule refuses with Abort the name is not replaced, and
// refreshLookups sets the combo box to the kind the line holds.
void TFrMeiEd1::DbKake1Change(int index) {
    if (index < 0 || !source_->Edit()) {
        return;
    }
    const std::string kind = std::to_string(index + 1);
    try {
        line_.field("fKake1").setText(kind);
        line_.field("fKaMei0").setValue(line_.field("fKaMei" + kind).value());
    } catch (const ui::Abort&) {
        // The rule has said why.
        refreshLookups();
    }
}

void TFrMeiEd1::BtHinAddClick() {
    if (!sources_.items) {
        return;
    }
    if (ui::messageBox({"入力中の品名情報を品名マスタに保存しますか？",
                        {},
                        ui::MessageKind::Confirmation,
                        ui::Buttons::YesNo,
                        true}) != ui::Answer::Yes) {
        return;
    }
    SaveToItemMaster(line_, *sources_.items);
}

void TFrMeiEd1::Button2Click() {
    Button2->setFocus();  // completes a pending entry
    // The first refused entry leaves the dialog open with the line unposted, though the boxes
    // before it have already been committed.
    for (CoverEdit* e : edits_) {
        if (!e->commit()) {
            return;
        }
    }
    // When the post fails closing_ is still false, so a later ｷｬﾝｾﾙ can still cancel the line.
    try {
        if (line_.editing()) {
            line_.post();
        }
    } catch (const ui::Abort&) {
        return;  // a pending rejection keeps the dialog open
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return;
    }
    closing_ = true;
    accept();
}

void TFrMeiEd1::Button1Click() {
    reject();
}

// ｷｬﾝｾﾙ, Escape and the window's close button lead here, as QDialog calls this virtual for the
// last two. closing_ keeps a repeated call, or one after Button2Click has posted, from cancelling
// the line.
void TFrMeiEd1::reject() {
    if (!closing_ && line_.editing()) {
        line_.cancel();
    }
    closing_ = true;
    QDialog::reject();
}

}  // namespace estimate
