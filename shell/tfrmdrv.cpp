/*
 * Lets the user edit the program's initial settings on a tabbed dialog whose values live in the
 * settings record, the per-user registry and the settings file. The constructor builds the pages
 * and then fills them. Controls bound to a field write into the record's edit buffer as the user
 * works; the others are read only at OK. OK checks the input, moves the master session, posts the
 * record, writes the registry, updates open windows and guides, and writes the settings file last.
 * Accepting, cancelling and closing all end in done(), where FormClose() drops unposted changes
 * and sets the current folder.
 */
#include "shell/tfrmdrv.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/rounding.h"
#include "core/settingsfile.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/ui/folderdialog.h"
#include "core/ui/serveraddressdialog.h"
#include "estimate/estimatewindow.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/db/location.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "shell/estimatefiletypes.h"
#include "shell/tfrmmini.h"
#include "shell/tfrmsrvcopy.h"
#include "shell/zemain.h"

namespace shell {

namespace {

using ui::qs;

// A stored colour as the desktop shows it; system colours take the running palette.
QColor drvColour(core::Colour c) {
    // The stored Window colour is the background of entry fields, which Qt calls Base;
    // QPalette::Window would give the dialog's own background. WindowText pairs with Text for the
    // same reason.
    if (c == core::colour::Window) {
        return QApplication::palette().color(QPalette::Base);
    }
    if (c == core::colour::WindowText) {
        return QApplication::palette().color(QPalette::Text);
    }
    return ui::colourOfNumber(c);
}

// The numbers are the values stored in the field. boundChoice takes its last argument as a
// position in this list, so the 0 passed with it means the first item, whose value is 1.
const std::vector<std::pair<std::string, int>> kRounding = {
    {"四捨五入", 1}, {"切り捨て", 2}, {"切り上げ", 3}};

// The row in List1 is the index into slots_, so the order here must match the order of the slots.
// The number in a caption is only text: "11 入金" stands in row 8.
const char* const kLineKindNames[] = {"1 複合単価", "2 計算式",   "3 自動計算式", "4 消費税", "5 小計",
                                      "6 注釈",     "7 単価文字", "8 工事項目名", "11 入金"};

// The position in this array is what fTHasu1 to fTHasu6 store, so entries can't be reordered or
// inserted without changing the meaning of stored records.
const char* const kBandEntries[] = {"初期設定", "整数",   "10",      "100",
                                    "1,000",    "10,000", "100,000", "1,000,000"};

}  // namespace

// --- ColourSwatch ---

ColourSwatch::ColourSwatch(QWidget* parent) : QPushButton(parent) {
    setFixedSize(40, 20);
    setAutoFillBackground(true);
    // The signal comes only after a colour was picked by hand. setColour() stays silent, so
    // handlers may set swatches without calling themselves again.
    connect(this, &QPushButton::clicked, this, [this] {
        if (choose()) {
            emit colourChosen();
        }
    });
    setColour(colour_);
}

void ColourSwatch::setColour(core::Colour colour) {
    // The number is kept as it was stored, and only the style sheet gets the resolved colour. A
    // system colour that the user doesn't touch is therefore saved as a system colour again, not
    // as the shade it has on this desktop.
    colour_ = colour;
    setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray;").arg(drvColour(colour).name()));
}

bool ColourSwatch::choose() {
    const QColor chosen = QColorDialog::getColor(drvColour(colour_), this);
    // A cancelled colour dialog returns an invalid colour; the swatch then keeps its number and
    // choose() reports false, so no signal follows.
    if (!chosen.isValid()) {
        return false;
    }
    setColour(ui::numberOfColour(chosen));
    return true;
}

// --- TFrmDrv ---

TFrmDrv::TFrmDrv(Host host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
    setObjectName(QStringLiteral("FrmDrv"));
    setWindowTitle(qs("初期設定"));
    DsrDrv = new ui::DataSource(this);
    DsrDrv->setDataSet(host_.TblDrv);

    // The tab order is used by number elsewhere: Button2Click() jumps to page 0 (drives), 3
    // (expenses) and 4 (display) when it refuses an entry. A page inserted before these needs the
    // numbers there changed too.
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(createDrivePage(), qs("ﾄﾞﾗｲﾌﾞ"));
    PageControl1->addTab(createSystemPage(), qs("ｼｽﾃﾑ"));
    PageControl1->addTab(createDetailPage(), qs("明細入力"));
    PageControl1->addTab(createExpensePage(), qs("経費"));
    PageControl1->addTab(createDisplayPage(), qs("表示"));
    PageControl1->addTab(createReportPage(), qs("ﾚﾎﾟｰﾄ"));

    Button1 = new QPushButton(qs("ｷｬﾝｾﾙ"), this);
    Button2 = new QPushButton(qs("OK"), this);
    Button2->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    FrmDrv = this;
    // This comes last because it fills controls that the page functions create, and runs the
    // showers_ they register.
    FormCreate();
}

TFrmDrv::~TFrmDrv() {
    // The global pointer may name another dialog by now; only the dialog it still names clears it.
    if (FrmDrv == this) {
        FrmDrv = nullptr;
    }
}

// Creates an edit tied to one field of the settings record. The field's category picks the
// validator and alignment, so the table must offer its fields while the pages are being built. The
// edit is noted in bound_, for finding it by field name, and in showers_, for filling it from the
// record. A maxLength of 0 or less sets no limit.
QLineEdit* TFrmDrv::boundEdit(const std::string& field, int maxLength) {
    auto* e = new QLineEdit;
    e->setObjectName(qs(field));
    if (maxLength > 0) {
        e->setMaxLength(maxLength);
    }
    const db::Field f = host_.TblDrv->field(field);
    if (f.category() == db::FieldCategory::Float) {
        e->setValidator(new QDoubleValidator(e));
        e->setAlignment(Qt::AlignRight);
    } else if (f.category() == db::FieldCategory::Integer) {
        e->setValidator(new QIntValidator(e));
        e->setAlignment(Qt::AlignRight);
    }
    // textEdited comes from typing only, not from setText(). Filling the edits from the record
    // therefore doesn't put the record into edit state.
    connect(e, &QLineEdit::textEdited, this, [this, e, field](const QString& typed) {
        if (!DsrDrv->Edit()) {
            return;
        }
        try {
            host_.TblDrv->field(field).setText(ui::str(typed));
        } catch (const std::exception& error) {
            ui::messageBox(error.what(), ui::MessageKind::Error);
            // The field refused the text, so the box goes back to the value the record still
            // holds.
            e->setText(qs(host_.TblDrv->field(field).asString()));
        }
    });
    bound_.emplace_back(field, e);
    showers_.push_back([this, e, field] { e->setText(qs(host_.TblDrv->field(field).asString())); });
    return e;
}

// Creates a combo box tied to one field. Each item carries the value to store beside its caption,
// so captions and their order are free to differ from the stored numbers. `shownForEmpty` is an
// item position, not a value.
QComboBox* TFrmDrv::boundChoice(const std::string& field,
                                const std::vector<std::pair<std::string, int>>& items, int shownForEmpty) {
    auto* c = new QComboBox;
    c->setObjectName(qs(field));
    for (const auto& [caption, value] : items) {
        c->addItem(qs(caption), value);
    }
    // activated comes only from the user's choice, not from setCurrentIndex(). Showing a default
    // for an empty field thus leaves the record unchanged.
    connect(c, &QComboBox::activated, this, [this, c, field](int index) {
        if (index >= 0 && DsrDrv->Edit()) {
            host_.TblDrv->field(field).setInteger(c->itemData(index).toInt());
        }
    });
    bound_.emplace_back(field, c);
    // A field that is empty or holds a value not offered shows the item its readers assume.
    showers_.push_back([this, c, field, shownForEmpty] {
        const db::Field f = host_.TblDrv->field(field);
        // An empty fTaniMd gives -1 and so shows position 1, "自動入力", whose value is 2. A stored 1
        // is found at position 0 and shows "手動入力".
        const int at = f.isNull() ? -1 : c->findData(f.asInteger());
        c->setCurrentIndex(at >= 0 ? at : shownForEmpty);
    });
    return c;
}

QComboBox* TFrmDrv::fontChoice(const char* name) {
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(QFontDatabase::families());
    return c;
}

QComboBox* TFrmDrv::sizeChoice(const char* name, int last) {
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    // Both ends are included: with `last` 16 the list holds ten sizes, and position 0 is 7 points.
    // The callers read the item's text as the size, never its position.
    for (int size = 7; size <= last; ++size) {
        c->addItem(QString::number(size));
    }
    return c;
}

// Searches by the field name given at binding. The widget's object name won't do, as the edits of
// fZRitsu and fSyaCD are renamed after they are made. Returns nullptr for a field without a
// control.
QWidget* TFrmDrv::fieldControl(const std::string& field) const {
    for (const auto& [name, widget] : bound_) {
        if (name == field) {
            return widget;
        }
    }
    return nullptr;
}

// Gives nullptr for an unbound field and also for one shown in a combo box; fieldChoice() does the
// same the other way round.
QLineEdit* TFrmDrv::fieldEdit(const std::string& field) const {
    return qobject_cast<QLineEdit*>(fieldControl(field));
}

QComboBox* TFrmDrv::fieldChoice(const std::string& field) const {
    return qobject_cast<QComboBox*>(fieldControl(field));
}

QWidget* TFrmDrv::createDrivePage() {
    auto* page = new QWidget;
    auto* group = new QGroupBox(qs("保存場所"), page);
    auto* grid = new QGridLayout(group);
    int row = 0;
    // Each tuple holds the address of a member pointer, so one loop can create the edits and store
    // them in their members. The order of the tuples is the order of the rows.
    for (auto [edit, caption, name] : {std::tuple{&eMstDir, "ﾏｽﾀ", "eMstDir"},
                                       {&eDatDir, "保管", "eDatDir"},
                                       {&eRepDir, "ﾚﾎﾟｰﾄ", "eRepDir"},
                                       {&eHbkDir, "品名退避", "eHbkDir"}}) {
        *edit = new QLineEdit(group);
        (*edit)->setObjectName(QString::fromLatin1(name));
        auto* browse = new QPushButton(qs("参照..."), group);
        // The handler runs long after the loop has ended, so it captures the edit itself and not
        // the loop's variable.
        QLineEdit* target = *edit;
        connect(browse, &QPushButton::clicked, this, [this, target] { Button3Click(target); });
        grid->addWidget(new QLabel(qs(caption), group), row, 0);
        grid->addWidget(*edit, row, 1);
        grid->addWidget(browse, row, 2);
        ++row;
    }
    // The masters of an office that several workstations share live on a database server.
    BtnMstServer = new QPushButton(qs("ｻｰﾊﾞｰ..."), group);
    BtnMstServer->setObjectName(QStringLiteral("BtnMstServer"));
    BtnMstServer->setToolTip(qs("ﾏｽﾀをﾃﾞｰﾀﾍﾞｰｽｻｰﾊﾞｰに置くときは、そのｱﾄﾞﾚｽを指定します"));
    connect(BtnMstServer, &QPushButton::clicked, this, &TFrmDrv::BtnMstServerClick);
    grid->addWidget(BtnMstServer, 0, 3);
    BtnSrvCopy = new QPushButton(qs("ﾏｽﾀのｺﾋﾟｰ (ｻｰﾊﾞｰ/ﾌｫﾙﾀﾞ)..."), group);
    BtnSrvCopy->setObjectName(QStringLiteral("BtnSrvCopy"));
    BtnSrvCopy->setToolTip(qs("ﾏｽﾀと品名ﾏｽﾀをﾃﾞｰﾀﾍﾞｰｽｻｰﾊﾞｰへ、またはｻｰﾊﾞｰからﾌｫﾙﾀﾞへｺﾋﾟｰします"));
    connect(BtnSrvCopy, &QPushButton::clicked, this, &TFrmDrv::BtnSrvCopyClick);
    // After the four folder rows `row` is 4, so this button stands below them, across columns 1 to
    // 3.
    grid->addWidget(BtnSrvCopy, row, 1, 1, 3, Qt::AlignRight);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget* TFrmDrv::createSystemPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(qs("年号"), boundEdit("fNengo", 4));
    form->addRow(qs("和暦計算値"), boundEdit("fWa", 4));
    QLineEdit* rate = boundEdit("fZRitsu");
    // eventFilter() recognises the tax rate by this name. With another name the plus and minus
    // keys would reach the edit.
    rate->setObjectName(QStringLiteral("DBEdit7"));
    rate->installEventFilter(this);
    form->addRow(qs("消費税率(％)"), rate);
    form->addRow(qs("端数処理"), boundChoice("fZHasu", kRounding, 0));
    form->addRow(qs("自動計算"), boundChoice("fZSyori", {{"する", 1}, {"しない", 2}}, 0));
    form->addRow(qs("見積出力順序"), boundChoice("fJyun", {{"標準", 0}, {"工事項目番号順", 1}}, 1));
    QLineEdit* syaCD = boundEdit("fSyaCD", 5);
    syaCD->setObjectName(QStringLiteral("DbSyaCD"));
    // editingFinished comes in two cases: on Enter, with the focus still in the edit, and when the
    // focus leaves it. The test on the focus tells them apart.
    connect(syaCD, &QLineEdit::editingFinished, this, [this, syaCD] {
        // Left by a focus change, the company is looked up once that change is over: a table
        // that cannot be read is said so in a box.
        if (syaCD->hasFocus()) {
            DbSyaCDExit();
        } else {
            exits_.later(syaCD, [this] {
                DbSyaCDExit();
                return true;
            });
        }
    });
    EdSyaMei = new QLineEdit;
    EdSyaMei->setReadOnly(true);
    auto* company = new QHBoxLayout;
    company->addWidget(new QLabel(qs("ｺｰﾄﾞ")));
    company->addWidget(syaCD);
    company->addWidget(EdSyaMei, 1);
    form->addRow(qs("自社名　初期値"), company);
    rFName = new QComboBox;
    rFName->setObjectName(QStringLiteral("rFName"));
    // The position (0 to 2) is what the registry stores, so the order of these items is fixed.
    rFName->addItems({qs("見積No."), qs("工事名"), qs("空白")});
    form->addRow(qs("ﾌｧｲﾙ名の初期値"), rFName);
    CbDirect = new QCheckBox(qs("表形式入力"));
    form->addRow(qs("明細の入力方法"), CbDirect);
    return page;
}

QWidget* TFrmDrv::createDetailPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto* decimals = new QHBoxLayout;
    decimals->addWidget(new QLabel(qs("数量")));
    decimals->addWidget(boundChoice("fSuSyo", {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}}, 3));
    decimals->addWidget(new QLabel(qs("単価")));
    decimals->addWidget(boundChoice("fTanSyo", {{"0", 0}, {"1", 1}}, 1));
    form->addRow(qs("小数点以下桁数"), decimals);
    form->addRow(qs("項目名称の連動"),
                 boundChoice("fKouRen", {{"連動する", 0}, {"連動しない", 1}, {"記入しない", 2}}, 0));
    form->addRow(qs("単位「式」の数量"), boundChoice("fTaniMd", {{"手動入力", 1}, {"自動入力", 2}}, 1));
    form->addRow(qs("数量端数処理"), boundChoice("fSuHa", kRounding, 0));
    form->addRow(qs("金額端数処理"), boundChoice("fKinHa", kRounding, 0));
    form->addRow(qs("原価計算設定"), boundChoice("fGSyori", {{"原価数量×原価", 1}, {"見積数量×原価", 2}}, 0));
    form->addRow(qs("明細第１画面"), boundChoice("fYusen", {{"項目優先", 1}, {"品名優先", 2}}, 0));
    auto* adjust = new QHBoxLayout;
    adjust->addWidget(new QLabel(qs("品種")));
    adjust->addWidget(boundEdit("fHaHin", 5));
    adjust->addWidget(new QLabel(qs("品ｺｰﾄﾞ")));
    adjust->addWidget(boundEdit("fHaHinCD", 9));
    form->addRow(qs("端数調整品番"), adjust);
    auto* automatic = new QHBoxLayout;
    automatic->addWidget(new QLabel(qs("品ｺｰﾄﾞ")));
    automatic->addWidget(boundEdit("fAHinCD", 9));
    automatic->addWidget(new QLabel(qs("品種ｺｰﾄﾞ")));
    automatic->addWidget(boundEdit("fAHsyCD", 5));
    form->addRow(qs("品ｺｰﾄﾞ未入力時に自動でｺｰﾄﾞをｾｯﾄ"), automatic);
    EdSum = new QLineEdit;
    EdSum->setObjectName(QStringLiteral("EdSum"));
    EdSum->setMaxLength(core::kSumStrWidth);
    form->addRow(qs("小計行　文字"), EdSum);
    cKakeKu = new QComboBox;
    cKakeKu->setObjectName(QStringLiteral("cKakeKu"));
    // The position is the stored value: 0 leaves the choice open for each line, 1 to 5 name the
    // factor. A new item could only go at the end.
    cKakeKu->addItem(qs("常に選択"));
    for (int n = 1; n <= 5; ++n) {
        cKakeKu->addItem(qs("歩掛" + std::string(n == 1   ? "１"
                                                 : n == 2 ? "２"
                                                 : n == 3 ? "３"
                                                 : n == 4 ? "４"
                                                          : "５")));
    }
    form->addRow(qs("歩掛　初期値"), cKakeKu);
    auto* bands = new QGridLayout;
    for (int n = 1; n <= 6; ++n) {
        auto* c = new QComboBox;
        c->setObjectName(QStringLiteral("ComboT%1").arg(n));
        // The number of bands grows with the box: the first offers 3 entries ("初期設定", "整数", "10"),
        // the sixth all 8. The sixth reaches the end of kBandEntries, so a seventh box would need
        // a longer array.
        for (int i = 0; i < n + 2; ++i) {
            c->addItem(qs(kBandEntries[i]));
        }
        ComboT.push_back(c);
        // Three boxes to a row: 1 to 3 in row 0, 4 to 6 in row 1. The reset button takes row 2.
        bands->addWidget(c, (n - 1) / 3, (n - 1) % 3);
    }
    Button8 = new QPushButton(qs("初期設定に戻す"));
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    bands->addWidget(Button8, 2, 0);
    form->addRow(qs("単価の端数"), bands);
    return page;
}

QWidget* TFrmDrv::createExpensePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(qs("経費の分類 （品種 9900）"));
    auto* grid = new QGridLayout(group);
    // Captions by row. Where the array has nullptr, rows 5 and 7 get an edit for a name of the
    // user's own, while rows 6 and 8 stay without a caption.
    const char* names[] = {"労務費", "労務費", "諸経費", "諸経費", nullptr,
                           nullptr,  nullptr,  nullptr,  "その他", "その他"};
    for (int n = 1; n <= 10; ++n) {
        const int row = n - 1;
        if (n == 5) {
            grid->addWidget(boundEdit("fBunMei1", 20), row, 0);
        } else if (n == 7) {
            grid->addWidget(boundEdit("fBunMei2", 20), row, 0);
        } else if (names[row] != nullptr) {
            grid->addWidget(new QLabel(qs(names[row])), row, 0);
        }
        // Each row is one range, with its start in fBunS and its end in fBunE.
        // CheckExpenseRanges() names a refused field, and fieldControl() leads from that name to
        // one of these edits.
        grid->addWidget(boundEdit("fBunS" + std::to_string(n), 5), row, 1);
        grid->addWidget(new QLabel(qs("～")), row, 2);
        grid->addWidget(boundEdit("fBunE" + std::to_string(n), 5), row, 3);
    }
    layout->addWidget(group);
    auto* labour = new QGroupBox(qs("労務単価"));
    auto* form = new QFormLayout(labour);
    for (int n = 1; n <= 5; ++n) {
        // The fields are numbered but shown as letters: fRou1 is A, fRou5 is E.
        form->addRow(QString(QChar('A' + n - 1)), boundEdit("fRou" + std::to_string(n)));
    }
    layout->addWidget(labour);
    return page;
}

QWidget* TFrmDrv::createDisplayPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* detailFont = new QGroupBox(qs("明細行のﾌｫﾝﾄ"));
    auto* df = new QFormLayout(detailFont);
    Combo1 = fontChoice("Combo1");
    Combo2 = sizeChoice("Combo2", 36);
    df->addRow(qs("ﾌｫﾝﾄ"), Combo1);
    df->addRow(qs("ｻｲｽﾞ"), Combo2);
    grid->addWidget(detailFont, 0, 0);

    auto* lines = new QGroupBox(qs("明細行の色"));
    auto* lv = new QGridLayout(lines);
    List1 = new QListWidget;
    List1->setObjectName(QStringLiteral("List1"));
    for (const char* name : kLineKindNames) {
        List1->addItem(qs(name));
    }
    connect(List1, &QListWidget::currentRowChanged, this, [this](int) { List1Click(); });
    ShCol1 = new ColourSwatch;
    ShCol1->setObjectName(QStringLiteral("ShCol1"));
    ShCol2 = new ColourSwatch;
    ShCol2->setObjectName(QStringLiteral("ShCol2"));
    cBold = new QCheckBox(qs("太文字"));
    cBold->setObjectName(QStringLiteral("cBold"));
    // The swatches act only while a kind is chosen.
    for (ColourSwatch* swatch : {ShCol1, ShCol2}) {
        connect(swatch, &ColourSwatch::colourChosen, this, [this, swatch] {
            const int i = List1->currentRow();
            if (i < 0) {
                return;
            }
            (swatch == ShCol1 ? slots_[i].font : slots_[i].back) = swatch->colour();
            List1Click();
        });
    }
    connect(cBold, &QCheckBox::clicked, this, [this] { cBoldClick(cBold); });
    lv->addWidget(List1, 0, 0, 3, 1);
    lv->addWidget(new QLabel(qs("文字")), 0, 1);
    lv->addWidget(ShCol1, 0, 2);
    lv->addWidget(new QLabel(qs("背景")), 1, 1);
    lv->addWidget(ShCol2, 1, 2);
    lv->addWidget(cBold, 2, 1, 1, 2);
    grid->addWidget(lines, 1, 0, 2, 1);

    auto* items = new QGroupBox(qs("品名ﾏｽﾀ"));
    auto* itf = new QFormLayout(items);
    cbFont2 = fontChoice("cbFont2");
    cbSize2 = sizeChoice("cbSize2", 36);
    shAuto = new ColourSwatch;
    shAuto->setObjectName(QStringLiteral("shAuto"));
    itf->addRow(qs("ﾌｫﾝﾄ"), cbFont2);
    itf->addRow(qs("ｻｲｽﾞ"), cbSize2);
    itf->addRow(qs("ｵｰﾄﾏｽﾀの色"), shAuto);
    grid->addWidget(items, 0, 1);

    auto* cover = new QGroupBox(qs("表紙画面のﾌｫﾝﾄ"));
    auto* cf = new QFormLayout(cover);
    CbKenFont = fontChoice("CbKenFont");
    CbKenSize = sizeChoice("CbKenSize", 16);
    cf->addRow(qs("ﾌｫﾝﾄ"), CbKenFont);
    cf->addRow(qs("ｻｲｽﾞ"), CbKenSize);
    grid->addWidget(cover, 1, 1);

    // Builds the settings group of one guide, `material` telling which of the two. The pointers
    // come in by reference and are the dialog's members, so they are set once the lambda returns,
    // and showGuidePreview() can find the controls through them.
    const auto guideGroup = [this](const char* title, QComboBox*& font, QComboBox*& size, ColourSwatch*& back,
                                   ColourSwatch*& fontColour, ColourSwatch*& selectColour, QLabel*& preview,
                                   QLabel*& selected, const char* previewText, bool material) {
        auto* g = new QGroupBox(qs(title));
        auto* gl = new QGridLayout(g);
        font = fontChoice(material ? "cbZFont" : "cbCFont");
        size = sizeChoice(material ? "cbZFSize" : "cbCFSize", 16);
        back = new ColourSwatch;
        back->setObjectName(QString::fromLatin1(material ? "ShGBack" : "ShCBack"));
        fontColour = new ColourSwatch;
        selectColour = new ColourSwatch;
        preview = new QLabel(qs(previewText));
        selected = new QLabel(qs("選択中"));
        for (QLabel* l : {preview, selected}) {
            // A label paints no background of its own unless this is set, and the preview's
            // background colour would not show.
            l->setAutoFillBackground(true);
        }
        gl->addWidget(font, 0, 0, 1, 2);
        gl->addWidget(size, 0, 2);
        gl->addWidget(new QLabel(qs("背景色")), 1, 0);
        gl->addWidget(back, 1, 1);
        gl->addWidget(new QLabel(qs("ﾌｫﾝﾄ色")), 2, 0);
        gl->addWidget(fontColour, 2, 1);
        gl->addWidget(new QLabel(qs("選択色")), 3, 0);
        gl->addWidget(selectColour, 3, 1);
        gl->addWidget(preview, 1, 2);
        gl->addWidget(selected, 2, 2);
        // Connected only after the lists are filled and the members are set. Filling an empty
        // combo box selects its first item, which would otherwise call for a preview of a
        // half-built group.
        connect(font, &QComboBox::currentIndexChanged, this,
                [this, material] { showGuidePreview(material); });
        connect(size, &QComboBox::currentIndexChanged, this,
                [this, material] { showGuidePreview(material); });
        for (ColourSwatch* s : {back, fontColour, selectColour}) {
            connect(s, &ColourSwatch::colourChosen, this, [this, material] { showGuidePreview(material); });
        }
        return g;
    };
    grid->addWidget(guideGroup("材料ｶﾞｲﾄﾞ", cbZFont, cbZFSize, ShGBack, gFontColour_, gSelectColour_, LbGFont,
                               LbGSelect, "1001 ああああああ", true),
                    2, 1);
    grid->addWidget(guideGroup("ｺｰﾄﾞｶﾞｲﾄﾞ", cbCFont, cbCFSize, ShCBack, cFontColour_, cSelectColour_, LbCFont,
                               LbCSelect, "999 ああああああ", false),
                    3, 1);

    auto* gyo = new QGroupBox(qs("行番号欄の色"));
    auto* gy = new QHBoxLayout(gyo);
    ShGyoF = new ColourSwatch;
    ShGyoF->setObjectName(QStringLiteral("ShGyoF"));
    ShgyoB = new ColourSwatch;
    ShgyoB->setObjectName(QStringLiteral("ShgyoB"));
    cGyoBold = new QCheckBox(qs("太文字"));
    cGyoBold->setObjectName(QStringLiteral("cGyoBold"));
    connect(cGyoBold, &QCheckBox::clicked, this, [this] { cBoldClick(cGyoBold); });
    gy->addWidget(new QLabel(qs("ﾌｫﾝﾄ")));
    gy->addWidget(ShGyoF);
    gy->addWidget(new QLabel(qs("背景")));
    gy->addWidget(ShgyoB);
    gy->addWidget(cGyoBold);
    grid->addWidget(gyo, 3, 0);

    auto* columns = new QGroupBox(qs("明細項目　初期設定"));
    auto* cl = new QGridLayout(columns);
    RbMei1 = new QRadioButton(qs("見積書"));
    RbMei2 = new QRadioButton(qs("請求書"));
    RbMei3 = new QRadioButton(qs("複合単価入力用"));
    RbMei1->setChecked(true);
    CbMeiPat = new QComboBox;
    CbMeiPat->setObjectName(QStringLiteral("CbMeiPat"));
    // Position 0 is the ordinary estimate and 1 to 5 are the user patterns. The captions of 1 to 5
    // are data, not just labels: FormCreate() loads them from the record and OK writes them back,
    // so the texts set here are only placeholders.
    CbMeiPat->addItem(qs("見積書（通常）"));
    for (int n = 1; n <= 5; ++n) {
        CbMeiPat->addItem(qs("ユーザーパターン" + std::to_string(n)));
    }
    for (QRadioButton* rb : {RbMei1, RbMei2, RbMei3}) {
        // Switching from one button to another sends this twice, once for each button.
        // RbMei1Click() only reads the present state, so the repetition does no harm.
        connect(rb, &QRadioButton::toggled, this, [this] { RbMei1Click(); });
    }
    Button7 = new QPushButton(qs("明細項目設定..."));
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    cl->addWidget(RbMei1, 0, 0);
    cl->addWidget(CbMeiPat, 0, 1);
    cl->addWidget(RbMei2, 1, 0);
    cl->addWidget(RbMei3, 2, 0);
    cl->addWidget(Button7, 2, 1);
    grid->addWidget(columns, 4, 0, 1, 2);
    return page;
}

QWidget* TFrmDrv::createReportPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (int n = 1; n <= 10; ++n) {
        QLineEdit* e = boundEdit("fPPat" + std::to_string(n), 32);
        e->installEventFilter(this);
        reportEdits_.push_back(e);
        form->addRow(QString::number(n), e);
    }
    firstReport_ = reportEdits_.front();
    auto* browse = new QPushButton(qs("参照..."));
    // The click must leave the focus in the report edit, since SpBtn1Click() finds the edit to
    // fill by asking which widget has the focus.
    browse->setFocusPolicy(Qt::NoFocus);
    connect(browse, &QPushButton::clicked, this, [this] { SpBtn1Click(); });
    form->addRow(QString(), browse);
    CbHin1 = new QCheckBox(qs("\"_\"を印刷しない"));
    CbHin1->setObjectName(QStringLiteral("CbHin1"));
    form->addRow(qs("品名欄１の印刷"), CbHin1);
    return page;
}

namespace {

void selectText(QComboBox* combo, const QString& text) {
    // A text that isn't in the list gives -1 and leaves the combo box without a choice, so an
    // unknown font or size isn't silently replaced by another one.
    combo->setCurrentIndex(combo->findText(text));
}

// Selects a stored font and size. A missing or empty name falls back to the family of `own`, and a
// missing size to its point size, each independently of the other.
void selectFont(QComboBox* font, QComboBox* size, const std::optional<std::string>& name,
                std::optional<int> points, const QFont& own) {
    selectText(font, name && !name->empty() ? qs(*name) : own.family());
    selectText(size, QString::number(points.value_or(own.pointSize())));
}

}  // namespace

void TFrmDrv::FormCreate() {
    db::Table& drv = *host_.TblDrv;
    const core::SettingsRecord record(drv);
    // Fills every bound control from the record, in the order in which the page functions created
    // them.
    for (const auto& show : showers_) {
        show();
    }
    shAuto->setColour(record.fAColor());
    // The slots must be read before List1Click(), which paints the rows from them.
    slots_ = ReadLineKindSlots(drv);
    List1Click();  // draws every kind in its colours

    // The family the desktop actually gives the dialog (its CJK font), not a generic alias.
    QFont own = font();
    own.setFamily(QFontInfo(own).family());
    // An empty name in the record counts as no name, so the dialog's own family is selected.
    const std::string fName = record.fFName();
    selectFont(Combo1, Combo2, fName.empty() ? std::nullopt : std::optional(fName), record.fFSize(), own);

    core::SettingsFile ini(host_.settingsFile);
    eMstDir->setText(qs(ini.AliasTbl()));
    eDatDir->setText(qs(ini.DatDir()));
    eRepDir->setText(qs(ini.RepDir()));
    const std::string hbk = ini.HbkDir();
    // Without a stored folder the box shows the program folder, and OK then writes that folder to
    // the settings file.
    eHbkDir->setText(qs(hbk.empty() ? db::Location::folderAt(host_.programFolder).kept() : hbk));

    for (int n = 1; n <= 5; ++n) {
        CbMeiPat->setItemText(n, qs(record.fMeiPat(n)));
    }
    CbMeiPat->setCurrentIndex(0);

    DbSyaCDExit();

    for (int n = 1; n <= 6; ++n) {
        const int at = record.fTHasu(n);
        // A stored number outside the box's list falls back to 0, "初期設定". The first box has 3
        // entries, so a stored 5 shows as 0 there, while the sixth box, with 8 entries, accepts
        // it.
        ComboT[n - 1]->setCurrentIndex(at >= 0 && at < ComboT[n - 1]->count() ? at : 0);
    }

    // FormClose() compares this with the text at the end to tell whether the user changed the
    // folder.
    datDirShown_ = eDatDir->text().toStdString();
    core::SettingsRegistry registry;
    selectFont(cbFont2, cbSize2, registry.HinFont(), registry.HinFSize(), own);
    // A registry value outside the list is pulled to the nearest end: 7 shows position 2.
    rFName->setCurrentIndex(std::clamp(registry.IniFName(), 0, 2));
    CbDirect->setChecked(registry.DEdit());
    EdSum->setText(qs(registry.registry().readString(core::kRegistrySection, "SumStr", "")));
    CbHin1->setChecked(registry.HinUBFlg());
    selectFont(CbKenFont, CbKenSize, registry.KenFont(), registry.KenFSize(), own);
    // A missing value is 0 for the program (the user chooses for each line); the dialog shows that.
    cKakeKu->setCurrentIndex(std::clamp(registry.KakeKu(), 0, 5));
    selectFont(cbZFont, cbZFSize, registry.ZaiFont(), registry.ZaiFSize(), own);
    selectFont(cbCFont, cbCFSize, registry.CodeFont(), registry.CodeFSize(), own);
    // A colour that was never stored shows the guide's default. OK stores whatever the swatch
    // holds, so from then on the default is written as a value of its own.
    gFontColour_->setColour(registry.ZaiFColor().value_or(core::kGuideFColorShown));
    ShGBack->setColour(registry.ZaiBColor().value_or(core::kGuideBColorShown));
    gSelectColour_->setColour(registry.ZaiFSColor().value_or(core::kGuideFSColorShown));
    cFontColour_->setColour(registry.CodeFColor().value_or(core::kGuideFColorShown));
    ShCBack->setColour(registry.CodeBColor().value_or(core::kGuideBColorShown));
    cSelectColour_->setColour(registry.CodeFSColor().value_or(core::kGuideFSColorShown));
    ShGyoF->setColour(registry.GyoFColor());
    ShgyoB->setColour(registry.GyoBColor());
    cGyoBold->setChecked(registry.GyoBold());
    // setColour() sends no signal, so the previews have to be drawn once more after the colours
    // are in.
    showGuidePreview(true);
    showGuidePreview(false);

    // FormClose() goes back to this folder unless an accepted, changed storage folder takes its
    // place.
    folderAtOpen_ = host_.currentFolder ? host_.currentFolder() : std::string();
}

void TFrmDrv::showGuidePreview(bool material) {
    QComboBox* font = material ? cbZFont : cbCFont;
    QComboBox* size = material ? cbZFSize : cbCFSize;
    ColourSwatch* back = material ? ShGBack : ShCBack;
    ColourSwatch* text = material ? gFontColour_ : cFontColour_;
    ColourSwatch* select = material ? gSelectColour_ : cSelectColour_;
    // The two labels share font and background and differ in the text colour alone: the first
    // takes the guide's font colour, the second its selection colour.
    for (auto [label, colour] :
         {std::pair{material ? LbGFont : LbCFont, text}, {material ? LbGSelect : LbCSelect, select}}) {
        if (label == nullptr || colour == nullptr) {
            continue;
        }
        QFont f = label->font();
        // Without a choice in the list the label keeps the family, or below the size, that it has.
        if (font->currentIndex() >= 0) {
            f.setFamily(font->currentText());
        }
        if (size->currentIndex() >= 0) {
            f.setPointSize(size->currentText().toInt());
        }
        label->setFont(f);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, drvColour(colour->colour()));
        p.setColor(QPalette::Window, drvColour(back->colour()));
        label->setPalette(p);
    }
}

// Repaints every row from slots_ and then shows the chosen kind in the swatches and the check box.
// It serves as the one way to refresh after a slot changed, whatever changed it.
void TFrmDrv::List1Click() {
    const int i = List1->currentRow();
    for (int row = 0; row < List1->count(); ++row) {
        QListWidgetItem* item = List1->item(row);
        item->setForeground(drvColour(slots_[row].font));
        item->setBackground(drvColour(slots_[row].back));
        QFont f = item->font();
        f.setBold(slots_[row].bold);
        item->setFont(f);
    }
    // With no row chosen, as when the dialog opens, there is nothing to show beside the list.
    if (i < 0) {
        return;
    }
    ShCol1->setColour(slots_[i].font);
    ShCol2->setColour(slots_[i].back);
    // setChecked() doesn't send clicked, so this can't lead back into cBoldClick().
    cBold->setChecked(slots_[i].bold);
}

void TFrmDrv::cBoldClick(QCheckBox* sender) {
    // Both check boxes store cBold's state; the line-number box therefore leaves the slot as it is.
    (void)sender;
    const int i = List1->currentRow();
    if (i < 0) {
        return;
    }
    slots_[i].bold = cBold->isChecked();
    List1Click();
}

// Looks a company up by its code and leaves the table open or closed as it was found. A code that
// isn't a number, or one without a company, gives an empty name. An error is shown in a box and
// gives an empty name too.
std::string TFrmDrv::companyName(const std::string& code) {
    db::Table& sya = *host_.TblSya;
    const bool wasOpen = sya.active();
    std::string name;
    try {
        if (!wasOpen) {
            sya.open();
        }
        if (const auto number = text::parseInt(code); number && sya.locate("fCD", db::Value(*number))) {
            name = sya.field("fMei1").asString();
        }
    } catch (const std::exception& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
    }
    // This stands outside the try block, so a failed lookup doesn't leave open a table that was
    // closed before.
    if (!wasOpen) {
        sya.close();
    }
    return name;
}

void TFrmDrv::DbSyaCDExit() {
    // The code is taken from the record, not from the edit. That is enough, because the edit
    // passes each typed change to the field at once.
    EdSyaMei->setText(qs(companyName(host_.TblDrv->field("fSyaCD").asString())));
}

void TFrmDrv::Button8Click() {
    for (QComboBox* c : ComboT) {
        // Only the boxes change here; the record gets the zeros at OK.
        c->setCurrentIndex(0);
    }
}

void TFrmDrv::RbMei1Click() {
    // The user patterns belong to the estimate alone, so the list is usable only while that button
    // is chosen. Button7Click() ignores its position for the other two.
    CbMeiPat->setEnabled(RbMei1->isChecked());
}

void TFrmDrv::Button3Click(QLineEdit* edit) {
    std::string folder = ui::str(edit->text());
    // Drops a closing slash but leaves a root as it is: "/data/" becomes "/data", while "/" and
    // "C:/" are too short to be cut.
    if (folder.size() > 3 && folder.back() == '/') {
        folder.pop_back();
    }
    // `folder` goes in as the starting point and comes back as the choice. A cancelled dialog
    // leaves the box untouched.
    if (core::BrowseFolder(this, folder, {})) {
        edit->setText(qs(db::Location::folderAt(folder).kept()));
    }
}

void TFrmDrv::BtnMstServerClick() {
    // The box's text, read as the dialog's starting address.
    db::Location address = db::Location::parse(ui::str(eMstDir->text()));
    if (core::ChooseServerAddress(this, address)) {
        // Only the box changes here; the session moves to the new address when OK is pressed.
        eMstDir->setText(qs(address.kept()));
    }
}

void TFrmDrv::BtnSrvCopyClick() {
    TFrmSrvCopy::Host host;
    host.masterLocation = host_.masterFolder ? host_.masterFolder() : db::Location();
    if (host.masterLocation.empty()) {
        // The master location as the box holds it, read as at OK.
        host.masterLocation =
            AbsoluteFolder(host_.programFolder, db::Location::parse(ui::str(eMstDir->text())));
    }
    host.itemMasters =
        host_.itemMasterLocations ? host_.itemMasterLocations() : std::vector<ItemMasterLocation>{};
    host.programFolder = host_.programFolder;
    host.useCopies = [this](const db::Location& master, const std::vector<ItemMasterLocation>& items) {
        // The master location changes with the dialog's OK, as when it is typed; the item-master
        // locations belong to this workstation's location table and change at once.
        eMstDir->setText(qs(master.kept()));
        if (host_.moveItemMasters && !items.empty()) {
            host_.moveItemMasters(items);
        }
    };
    // The dialog is modal and ends within this call, so the `this` captured by useCopies stays
    // valid for as long as the callback can run.
    TFrmSrvCopy dialog(std::move(host), this);
    dialog.exec();
}

void TFrmDrv::SpBtn1Click() {
    auto* target = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // With the focus anywhere else, or nowhere, the first report edit takes the file name.
    if (std::find(reportEdits_.begin(), reportEdits_.end(), target) == reportEdits_.end()) {
        target = firstReport_;
        target->setFocus();
    }
    EstimateFileTypes types;  // outlives the dialog
    QFileDialog dialog(
        this, qs("ﾚﾎﾟｰﾄﾌｧｲﾙ選択"), eRepDir->text(),
        qs("見積ｿﾞﾙﾃ 6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5);;見積ｿﾞﾙﾃ 5 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp4);;見積ｿﾞﾙﾃ 4 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp2);;"
           "見積ｿﾞﾙﾃ 1-3 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.mrp);;見積ｿﾞﾙﾃ ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5 *.rp4 *.mrp *.rp2)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    ShowFileDetails(dialog, types);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString file = dialog.selectedFiles().constFirst();
    QString name = QFileInfo(file).fileName();
    // Cuts the extension, which has a dot and three characters in each of the offered filters:
    // "abc.rp5" is stored as "abc". A filter with a longer extension would need another way of
    // cutting.
    name.chop(4);
    if (DsrDrv->Edit()) {
        // The object name of a report edit is its field name, as boundEdit() set it. Renaming one
        // of these edits would send the value to the wrong field.
        const std::string field = ui::str(target->objectName());
        host_.TblDrv->field(field).setText(ui::str(name));
        // setText() doesn't reach the record by itself, so the field is written first and the box
        // then shows what the field kept.
        target->setText(qs(host_.TblDrv->field(field).asString()));
    }
}

// Opens the column dialog for the pattern that the radio buttons and the list name. The buttons
// come first; the list counts only for the estimate, where position 0 leaves kind 1.
void TFrmDrv::Button7Click() {
    int kind = 1;
    std::string patternName;
    const int pattern = CbMeiPat->currentIndex();
    if (RbMei3->isChecked()) {
        kind = kPatternComposite;
    } else if (RbMei2->isChecked()) {
        kind = kPatternInvoice;
    } else if (pattern > 0) {
        // Position 1 in the list is the first user pattern, hence the minus 1: position 3 gives
        // kFirstUserPattern + 2.
        kind = kFirstUserPattern + pattern - 1;
        patternName = ui::str(CbMeiPat->currentText());
    }
    TFrmMIni dialog(host_.workFolder, this);
    dialog.PatternName = patternName;
    dialog.OpenForKind(kind);
    if (dialog.exec() == QDialog::Accepted && kind >= kFirstUserPattern && kind <= kLastUserPattern) {
        // The new name lives only in the caption until OK writes it to fMeiPat. Cancelling the
        // settings dialog drops it.
        CbMeiPat->setItemText(pattern, qs(dialog.PatternName));
        CbMeiPat->setCurrentIndex(pattern);
    }
}

// Swallows plus and minus in the tax rate with a beep. The validator alone would let a minus sign
// through. The report edits have this filter as well, but their names don't match, so their keys
// pass on.
bool TFrmDrv::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("DBEdit7")) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QLatin1String("+") || key->text() == QLatin1String("-")) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmDrv::refuse(const std::string& text) {
    ui::messageBox(text, ui::MessageKind::Warning);
}

// Applies the whole dialog. The checks and the move of the session come before the first write, so
// a refusal among them leaves everything stored as it was and the dialog open. Once drv.post() has
// run, cancelling can't bring the old record back.
void TFrmDrv::Button2Click() {
    db::Table& drv = *host_.TblDrv;
    // 1. The master folder must hold the customer table before anything is written.
    // The master location as typed: read here, once.
    const db::Location typedMaster = db::Location::parse(ui::str(eMstDir->text()));
    // Two forms of the location are needed: `master`, worked out with the program folder, is
    // checked and opened, while `typedMaster` goes into the settings file as the user wrote it.
    const db::Location master = AbsoluteFolder(host_.programFolder, typedMaster);
    try {
        if (const auto refusal = PrepareMasterFolder(master)) {
            refuse(*refusal);
            PageControl1->setCurrentIndex(0);
            eMstDir->setFocus();
            return;
        }
    } catch (const std::exception& e) {
        refuse(e.what());
        return;
    }
    // 2. The expense ranges.
    if (const auto refusal = CheckExpenseRanges(drv)) {
        refuse(refusal->text);
        // The page is brought to the front first, since a control on a hidden page can't take the
        // focus yet.
        PageControl1->setCurrentIndex(3);
        if (QWidget* control = fieldControl(refusal->field)) {
            control->setFocus();
        }
        return;
    }
    // Every font size must be one of the list (a stored size outside it shows no choice).
    for (auto [size, page] :
         {std::pair{Combo2, 4}, {cbSize2, 4}, {CbKenSize, 4}, {cbZFSize, 4}, {cbCFSize, 4}}) {
        if (size->currentIndex() < 0) {
            refuse("\r\nｻｲｽﾞを選択してください");
            PageControl1->setCurrentIndex(page);
            size->setFocus();
            return;
        }
    }
    // The master session moves first, to the folder prepared above: a switch that fails leaves the
    // settings record, the registry and the settings file as they were, and the session where it
    // was, so the dialog stays open for a correction.
    if (!switchMasterFolder(master)) {
        PageControl1->setCurrentIndex(0);
        eMstDir->setFocus();
        return;
    }
    // 3.-5. The record.
    if (drv.state() == db::TableState::Browse) {
        drv.edit();
    }
    // This runs before the dialog's own values are written, so those have the last word.
    FillEmptySettings(drv);
    drv.field("fAColor").setInteger(shAuto->colour());
    WriteLineKindSlots(drv, slots_);
    // A stored family that isn't installed here shows no choice; the record then keeps its name
    // instead of getting an empty one.
    if (Combo1->currentIndex() >= 0) {
        drv.field("fFName").setString(ui::str(Combo1->currentText()));
    }
    // The check above made sure that a size is chosen, so the text is a number.
    drv.field("fFSize").setInteger(Combo2->currentText().toInt());
    for (int n = 1; n <= 5; ++n) {
        drv.field("fMeiPat" + std::to_string(n)).setString(ui::str(CbMeiPat->itemText(n)));
    }
    for (int n = 1; n <= 6; ++n) {
        drv.field("fTHasu" + std::to_string(n)).setInteger(ComboT[n - 1]->currentIndex());
    }
    // 6.
    drv.post();
    // The calculation settings are loaded from the posted record, so the running program follows
    // the new values without a restart.
    core::LoadCalcSettings(core::SettingsRecord(drv));

    // 9. The per-user values first: the open windows and the guides read them as they apply them.
    core::SettingsRegistry registry;
    registry.setHinFont(ui::str(cbFont2->currentText()));
    registry.setHinFSize(cbSize2->currentText().toInt());
    registry.setIniFName(rFName->currentIndex());
    // The program's copy in memory changes together with the registry value.
    SaveAsNameSource = static_cast<std::uint8_t>(rFName->currentIndex());
    registry.setDEdit(CbDirect->isChecked());
    registry.setSumStr(ui::str(EdSum->text()));
    registry.setHinUBFlg(CbHin1->isChecked());
    registry.setKenFont(ui::str(CbKenFont->currentText()));
    registry.setKenFSize(CbKenSize->currentText().toInt());
    registry.setKakeKu(cKakeKu->currentIndex());
    if (host_.setLabourFactorKind) {
        host_.setLabourFactorKind(cKakeKu->currentIndex());
    }
    registry.setZaiFont(ui::str(cbZFont->currentText()));
    registry.setZaiFSize(cbZFSize->currentText().toInt());
    registry.setZaiFColor(gFontColour_->colour());
    registry.setZaiBColor(ShGBack->colour());
    registry.setZaiFSColor(gSelectColour_->colour());
    registry.setCodeFont(ui::str(cbCFont->currentText()));
    registry.setCodeFSize(cbCFSize->currentText().toInt());
    registry.setCodeFColor(cFontColour_->colour());
    registry.setCodeBColor(ShCBack->colour());
    registry.setCodeFSColor(cSelectColour_->colour());
    registry.setGyoFColor(ShGyoF->colour());
    registry.setGyoBColor(ShgyoB->colour());
    registry.setGyoBold(cGyoBold->isChecked());

    // 7., 8.
    pushIntoWindows();
    pushIntoGuides();

    // 10.-12. The folders: the settings file names the master folder only once the session works
    // there (it moved above).
    try {
        core::SettingsFile ini(host_.settingsFile);
        ini.setAliasTbl(typedMaster);
        ini.setDatDir(ui::str(eDatDir->text()));
        ini.setRepDir(ui::str(eRepDir->text()));
        ini.setHbkDir(ui::str(eHbkDir->text()));
    } catch (const std::exception& e) {
        ui::messageBox(std::string("\r\n") + e.what(), ui::MessageKind::Error);
        return;
    }
    // Set only after the settings file is written. FormClose() takes it as leave to make the typed
    // storage folder the current one.
    accepted_ = true;
    accept();
}

// Moves the master session and tells whether it now works at `master`. Without a callback there is
// nothing to move, and that counts as success.
bool TFrmDrv::switchMasterFolder(const db::Location& master) {
    if (!host_.moveMasterSession) {
        return true;
    }
    const db::Location previous = host_.masterFolder ? host_.masterFolder() : db::Location();
    // A session already there isn't moved. An empty `previous` means that the present place is
    // unknown: the move is then always tried, and there is nowhere to return to if it fails.
    if (!previous.empty() && previous == master) {
        return true;
    }
    try {
        host_.moveMasterSession(master);
        return true;
    } catch (const std::exception& e) {
        const std::string failure = e.what();
        if (!previous.empty()) {
            try {
                // The failed move may have left the session nowhere, so it is sent back to its old
                // place. If that fails as well, one box shows both reasons. The result is false
                // either way, and OK stops there.
                host_.moveMasterSession(previous);
            } catch (const std::exception& back) {
                ui::messageBox(std::string("\r\n") + failure + "\r\n" + back.what(), ui::MessageKind::Error);
                return false;
            }
        }
        ui::messageBox(std::string("\r\n") + failure, ui::MessageKind::Error);
        return false;
    }
}

void TFrmDrv::pushIntoWindows() {
    // A host without this callback has no windows to update.
    if (!host_.estimateWindows) {
        return;
    }
    for (estimate::EstimateWindow* window : host_.estimateWindows()) {
        window->ApplyEnvironmentSettings();
    }
}

void TFrmDrv::pushIntoGuides() {
    // The font comes in as a copy of the guide's present one, and only family and size are
    // replaced, so weight and style survive.
    const auto fontOf = [](QComboBox* name, QComboBox* size, QFont f) {
        f.setFamily(name->currentText());
        f.setPointSize(size->currentText().toInt());
        return f;
    };
    // The pointer is null while the guide doesn't exist, and then nothing needs updating.
    if (guides::TFrmGid2* material = guides::FrmGid2) {
        material->setPanelFont(fontOf(cbZFont, cbZFSize, material->font()));
        material->setPanelColor(drvColour(ShGBack->colour()));
        // The selection colour goes first here and the ordinary text colour second.
        material->setFontColors(drvColour(gSelectColour_->colour()), drvColour(gFontColour_->colour()));
    }
    if (guides::TFrmGid* code = guides::FrmGid) {
        const QFont f = fontOf(cbCFont, cbCFSize, code->DBCtrGrd1->font());
        code->DBCtrGrd1->setFont(f);
        code->DBCtrGrd1->setTextHeight(8 - guides::guideFontHeight(f));
        code->DBCtrGrd1->setColor(drvColour(ShCBack->colour()));
        code->FontColor = drvColour(cFontColour_->colour());
        code->CurFontColor = drvColour(cSelectColour_->colour());
        // The layout is worked out again only after the new font and row height are set. The
        // repaint follows last, since assigning the two colour members draws nothing.
        code->FormResize();
        code->DBCtrGrd1->viewport()->update();
    }
}

void TFrmDrv::Button1Click() {
    reject();
}

void TFrmDrv::closeEvent(QCloseEvent* event) {
    // The base class turns closing the window into reject(), which ends in done(), so no clean-up
    // is needed here.
    QDialog::closeEvent(event);
}

// accept(), reject() and closing the window all come through here. The clean-up runs before the
// base class ends the dialog, while the caller is still waiting in exec().
void TFrmDrv::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TFrmDrv::FormClose() {
    // done() can be called more than once; the record and the current folder are settled only the
    // first time.
    if (closed_) {
        return;
    }
    closed_ = true;
    db::Table& drv = *host_.TblDrv;
    // Drops what the bound controls wrote into the edit buffer. After an accepted OK the record is
    // already posted, so nothing is left to cancel.
    if (!accepted_ && drv.state() != db::TableState::Browse && drv.active()) {
        drv.cancel();
    }
    if (!host_.setCurrentFolder) {
        return;
    }
    const std::string typed = ui::str(eDatDir->text());
    std::error_code ec;
    // The typed folder becomes current only if OK went through, the text changed and the folder
    // exists. If "/a" was shown and "/b" typed, the program goes to "/b"; a "/b" that is missing,
    // or a cancelled dialog, brings back the folder from the start. With `ec` given, a path that
    // can't be read counts as no folder instead of throwing.
    if (accepted_ && typed != datDirShown_ && !typed.empty() && std::filesystem::is_directory(typed, ec)) {
        host_.setCurrentFolder(db::Location::folderAt(typed).kept());
    } else {
        host_.setCurrentFolder(folderAtOpen_);
    }
}

}  // namespace shell
