/*
 * Edits the page design of a layout through a working copy, Page, so that Cancel leaves the
 * document as it was. The constructor builds five tabs, and every show reloads Page from the
 * document. The fields of the band heights and detail rows show one row of Page.LayoutTable at a
 * time, the one at CurrentRow, and must be stored before CurrentRow moves on. OK stores the
 * controls in Page, lends Page to the document for the checks, and puts the old page back if one
 * of them refuses.
 */
#include "layouteditor/tfrmpage.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

#include "layouteditor/blockfit.h"
#include "layouteditor/designpage.h"
#include "layouteditor/layoutpage.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/pagedesigncheck.h"
#include "layouteditor/pagefit.h"
#include "platform/text/cp932.h"
#include "platform/ui/deferredexit.h"
#include "platform/ui/messagebox.h"
#include "printing/printersetup.h"

namespace layouteditor {

namespace {

QString qstr(const std::string& text) {
    return QString::fromStdString(text);
}

std::string utf8(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// More than a caption: BtUnUseClick writes it into the list and ShowLayoutRow compares the entry
// with it to decide which of the two buttons is enabled.
constexpr const char* kUnused = "未使用";

// Refuses a character the layout files cannot store (no CP932 form) as it is typed.
class EncodableValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Invalid makes the line edit drop the keystroke or paste and keep its former text.
        // Acceptable covers everything else, so numbers are not judged here but in eventFilter and
        // invalidEdit.
        return text::firstUnencodable(input.toStdString()) ? Invalid : Acceptable;
    }
};

// The hint is also data: invalidEdit and eYohaku1Exit put the tool tip into their messages as the
// name of the field, so a field they check needs one.
QLineEdit* lineEdit(QWidget* parent, const char* name, const char* hint = nullptr) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (hint != nullptr) {
        edit->setToolTip(QString::fromUtf8(hint));
    }
    return edit;
}

QLabel* label(const char* caption, QWidget* parent) {
    return new QLabel(QString::fromUtf8(caption), parent);
}

}  // namespace

// Button ids count from 0 in the order of the items, so an id is the index that Page stores.
// Reordering the captions would change the meaning of values already saved. No button is checked
// until SetItemIndex is called.
RadioGroup::RadioGroup(const QString& caption, const std::vector<const char*>& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* box = new QVBoxLayout(this);
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QString::fromUtf8(item), this);
        group_->addButton(button, id++);
        box->addWidget(button);
    }
}

int RadioGroup::ItemIndex() const {
    // Gives -1 while no button is checked.
    return group_->checkedId();
}

void RadioGroup::SetItemIndex(int index) {
    // An index without a button, such as one out of range in a loaded page, is ignored and the
    // former choice stays.
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
    }
}

QRadioButton* RadioGroup::Button(int index) const {
    // The cast holds because the constructor puts only QRadioButtons into the group. An index
    // without a button gives null.
    return static_cast<QRadioButton*>(group_->button(index));
}

// The tabs come first because they create the line edits and fill the lists (decimalEdits_,
// checkedOnExit_ and others) that the loops further down and the handlers work from.
TFrmPage::TFrmPage(LayoutDocument& layout, EditorState& state, printing::PrintRangeSettings& printRange,
                   QWidget* parent)
    : QDialog(parent), layout_(layout), state_(state), printRange_(printRange) {
    setObjectName(QStringLiteral("FrmPage"));
    setWindowTitle(QStringLiteral("ﾍﾟｰｼﾞ設計"));
    auto* main = new QVBoxLayout(this);
    PgCtrl1 = new QTabWidget(this);
    PgCtrl1->setObjectName(QStringLiteral("PgCtrl1"));
    main->addWidget(PgCtrl1);
    createPaperTab();
    createDetailTab();
    createNumberTab();
    createTextTab();
    createOtherTab();

    auto* buttons = new QHBoxLayout;
    Button3 = new QPushButton(QStringLiteral("ﾌﾟﾘﾝﾀの設定..."), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    main->addLayout(buttons);
    connect(Button3, &QPushButton::clicked, this, &TFrmPage::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmPage::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    // Each tab page got its place under this dialog in addTab, so the search reaches the line
    // edits of all five tabs. An edit created after this loop would have neither the validator nor
    // the key filter.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (edit->validator() == nullptr) {
            edit->setValidator(new EncodableValidator(edit));
        }
        edit->installEventFilter(this);
    }
    // Checked once the focus has left them: the box and the return of the focus must not run
    // inside the focus change. Cancel checks nothing.
    for (QLineEdit* edit : checkedOnExit_) {
        auto* exit = new ui::DeferredExit(edit, [this, edit] { return eYohaku1Exit(edit); });
        exit->skipFor(Button1);
    }
    // FormCreate: the defaults of a new layout.
    Page = layout_.Page;
    loadControls();
    // The list must be filled before ShowLayoutRow, which reads the name of the layout from the
    // current entry.
    RebuildLayoutList();
    ShowLayoutRow();
}

void TFrmPage::createPaperTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    cPgSize = new QComboBox(tab);
    cPgSize->setObjectName(QStringLiteral("cPgSize"));
    // The position in this list is the value of Page.cPgSize: B5 is 0 and ｶｽﾀﾑ is 10. The number
    // 10 is tested in cPgSizeChange, Button2Click and passes, and loadControls clamps to it, so an
    // entry added before the last one shifts them all.
    for (const char* item : {"B5 182 x 257 mm", "A4 210 x 294 mm", "B4 250 x 354 mm", "A3 297 x 420 mm",
                             "B5 (横) 257 x 182 mm", "A4 (横) 294 x 210 mm", "B4 (横) 354 x 250 mm",
                             "A3 (横) 420 x 297 mm", "10 x 11 ｲﾝﾁ", "15 x 11 ｲﾝﾁ", "ｶｽﾀﾑ"}) {
        cPgSize->addItem(QString::fromUtf8(item));
    }
    // Connected only after the entries are in: the first addItem moves the index from -1 to 0, and
    // the slot would then use ePgWidth and ePgHeigh before they exist.
    connect(cPgSize, &QComboBox::currentIndexChanged, this, &TFrmPage::cPgSizeChange);
    // Named like the margins, so that a value refused says which of the two it was.
    ePgWidth = lineEdit(tab, "ePgWidth", "ｶｽﾀﾑ用紙（横）");
    ePgHeigh = lineEdit(tab, "ePgHeigh", "ｶｽﾀﾑ用紙（縦）");
    grid->addWidget(label("用紙", tab), 0, 0);
    grid->addWidget(cPgSize, 0, 1, 1, 3);
    grid->addWidget(ePgWidth, 1, 1);
    grid->addWidget(label("x", tab), 1, 2);
    grid->addWidget(ePgHeigh, 1, 3);
    grid->addWidget(label("mm", tab), 1, 4);

    auto* margins = new QGroupBox(QStringLiteral("余白 (mm)"), tab);
    auto* m = new QGridLayout(margins);
    eYohaku1 = lineEdit(margins, "eYohaku1", "余白（横）");
    eYohaku2 = lineEdit(margins, "eYohaku2", "余白（縦）");
    eYohaku3 = lineEdit(margins, "eYohaku3", "余白（横）");
    eYohaku4 = lineEdit(margins, "eYohaku4", "余白（横）");
    m->addWidget(label("左", margins), 0, 0);
    m->addWidget(eYohaku1, 0, 1);
    m->addWidget(label("上", margins), 0, 2);
    m->addWidget(eYohaku2, 0, 3);
    m->addWidget(label("右", margins), 1, 0);
    m->addWidget(eYohaku3, 1, 1);
    m->addWidget(label("下", margins), 1, 2);
    m->addWidget(eYohaku4, 1, 3);
    grid->addWidget(margins, 2, 0, 1, 5);

    auto* numbers = new QGroupBox(QStringLiteral("ﾍﾟｰｼﾞ印刷"), tab);
    auto* n = new QGridLayout(numbers);
    ePgSta = lineEdit(numbers, "ePgSta", "開始");
    ePgInt = lineEdit(numbers, "ePgInt", "初期値");
    Combo2 = new QComboBox(numbers);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    for (const char* item : {"標準", "(1)", "-1-"}) {
        Combo2->addItem(QString::fromUtf8(item));
    }
    n->addWidget(label("開始", numbers), 0, 0);
    n->addWidget(ePgSta, 0, 1);
    n->addWidget(label("初期値", numbers), 0, 2);
    n->addWidget(ePgInt, 0, 3);
    n->addWidget(label("ﾀｲﾌﾟ", numbers), 1, 0);
    n->addWidget(Combo2, 1, 1, 1, 3);
    grid->addWidget(numbers, 3, 0, 1, 5);

    auto* layouts = new QGroupBox(QStringLiteral("レポートレイアウト"), tab);
    auto* l = new QGridLayout(layouts);
    CbReport = new QComboBox(layouts);
    CbReport->setObjectName(QStringLiteral("CbReport"));
    // activated comes only from the user's choice. With currentIndexChanged, the setCurrentIndex
    // calls in BtUnUseClick and showLayout would run CbReportChange too, and it would store the
    // fields of the old layout in the row just selected.
    connect(CbReport, &QComboBox::activated, this, &TFrmPage::CbReportChange);
    BtUse = new QPushButton(QStringLiteral("使用"), layouts);
    BtUse->setObjectName(QStringLiteral("BtUse"));
    BtUnUse = new QPushButton(QStringLiteral("未使用"), layouts);
    BtUnUse->setObjectName(QStringLiteral("BtUnUse"));
    connect(BtUse, &QPushButton::clicked, this, &TFrmPage::BtUseClick);
    connect(BtUnUse, &QPushButton::clicked, this, &TFrmPage::BtUnUseClick);
    l->addWidget(CbReport, 0, 0, 1, 2);
    l->addWidget(BtUse, 0, 2);
    l->addWidget(BtUnUse, 0, 3);

    BandGroup = new QGroupBox(QStringLiteral("ﾊﾞﾝﾄﾞの高さ (mm)"), layouts);
    auto* b = new QGridLayout(BandGroup);
    eHeadP1 = lineEdit(BandGroup, "eHeadP1", "ﾍｯﾀﾞｰ");
    eGHeadP1 = lineEdit(BandGroup, "eGHeadP1", "明細ﾀｲﾄﾙ");
    eDetailP1 = lineEdit(BandGroup, "eDetailP1", "明細");
    eFootP1 = lineEdit(BandGroup, "eFootP1", "ﾌｯﾀｰ");
    CbGHead = new QCheckBox(QStringLiteral("使用"), BandGroup);
    CbGHead->setObjectName(QStringLiteral("CbGHead"));
    // toggled also fires when the code sets the box, so the title height is enabled or disabled
    // during loading as well.
    connect(CbGHead, &QCheckBox::toggled, this, &TFrmPage::CbGHeadClick);
    b->addWidget(label("ﾍｯﾀﾞｰ", BandGroup), 0, 0);
    b->addWidget(eHeadP1, 0, 1);
    b->addWidget(label("明細ﾀｲﾄﾙ", BandGroup), 1, 0);
    b->addWidget(eGHeadP1, 1, 1);
    b->addWidget(CbGHead, 1, 2);
    b->addWidget(label("明細", BandGroup), 2, 0);
    b->addWidget(eDetailP1, 2, 1);
    b->addWidget(label("ﾌｯﾀｰ", BandGroup), 3, 0);
    b->addWidget(eFootP1, 3, 1);
    l->addWidget(BandGroup, 1, 0, 1, 4);

    RowGroup = new QGroupBox(QStringLiteral("明細の行数"), layouts);
    auto* r = new QHBoxLayout(RowGroup);
    eGyoCnt1 = lineEdit(RowGroup, "eGyoCnt1", "1ﾍﾟｰｼﾞ目の行数");
    CbAuto1 = new QCheckBox(QStringLiteral("自動"), RowGroup);
    CbAuto1->setObjectName(QStringLiteral("CbAuto1"));
    connect(CbAuto1, &QCheckBox::toggled, this, &TFrmPage::CbAuto1Click);
    r->addWidget(eGyoCnt1);
    r->addWidget(CbAuto1);
    l->addWidget(RowGroup, 2, 0, 1, 4);
    grid->addWidget(layouts, 4, 0, 1, 5);

    // The list decides which keys eventFilter lets through, which fields recompute the automatic
    // rows, and the order in which invalidEdit looks for a wrong value.
    decimalEdits_ = {ePgWidth, ePgHeigh, eYohaku1, eYohaku2,  eYohaku3,
                     eYohaku4, eHeadP1,  eGHeadP1, eDetailP1, eFootP1};
    // Rows computed from the page (自動) follow every change of the page as the user makes it.
    for (QLineEdit* edit : decimalEdits_) {
        // textEdited is not sent for setText, so filling the fields from Page does not start a
        // computation on half-loaded controls. The activated and clicked signals below are chosen
        // for the same reason.
        connect(edit, &QLineEdit::textEdited, this, &TFrmPage::ShowAutoRows);
    }
    // Qt sends currentIndexChanged before activated, so cPgSizeChange has already cleared or
    // enabled the custom size when ShowAutoRows reads it.
    connect(cPgSize, &QComboBox::activated, this, &TFrmPage::ShowAutoRows);
    connect(CbGHead, &QCheckBox::clicked, this, &TFrmPage::ShowAutoRows);
    connect(CbAuto1, &QCheckBox::clicked, this, &TFrmPage::ShowAutoRows);
    // These take digits only, with no decimal point.
    digitEdits_ = {ePgSta, ePgInt, eGyoCnt1};
    // Only the paper size and the margins are checked when the focus leaves them. The band heights
    // and the row count wait for OK, and when left empty become 0 instead.
    checkedOnExit_ = {ePgWidth, ePgHeigh, eYohaku1, eYohaku2, eYohaku3, eYohaku4};
    zeroWhenEmpty_ = {eHeadP1, eGHeadP1, eDetailP1, eFootP1, eGyoCnt1};
    PgCtrl1->addTab(tab, QStringLiteral("用紙"));
}

void TFrmPage::createDetailTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    eJiyoM1 = lineEdit(tab, "eJiyoM1");
    eJiyoM2 = lineEdit(tab, "eJiyoM2");
    eZenM1 = lineEdit(tab, "eZenM1");
    eRepStr = lineEdit(tab, "eRepStr");
    // The limit counts characters, not the bytes they take in the file.
    eRepStr->setMaxLength(32);
    grid->addWidget(label("次葉欄の文字", tab), 0, 0);
    grid->addWidget(eJiyoM1, 0, 1);
    grid->addWidget(label("１ﾍﾟｰｼﾞで収まる場合", tab), 1, 0);
    grid->addWidget(eJiyoM2, 1, 1);
    grid->addWidget(label("前葉欄の文字  （空白の場合は 前葉欄は印刷しません）", tab), 2, 0, 1, 2);
    grid->addWidget(eZenM1, 3, 1);
    grid->addWidget(label("品名の繰り返し文字", tab), 4, 0);
    grid->addWidget(eRepStr, 4, 1);
    rYMD1 =
        new RadioGroup(QStringLiteral("明細の日付項目　設定"),
                       {"9999/99/99　（年4桁）", "99/99/99", "99/99/99　（和暦）", "99/99　（月日）"}, tab);
    rYMD1->setObjectName(QStringLiteral("rYMD1"));
    grid->addWidget(rYMD1, 5, 0);
    EdKugiri = lineEdit(tab, "EdKugiri");
    EdKugiri->setMaxLength(1);
    grid->addWidget(label("区切文字", tab), 6, 0);
    grid->addWidget(EdKugiri, 6, 1);
    grid->setRowStretch(7, 1);
    PgCtrl1->addTab(tab, QStringLiteral("明細"));
}

void TFrmPage::createNumberTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    // Index 0 prints and 1 does not, the same in each of the four groups that share this list.
    // rSu1 has its own third choice, index 2, which depends on the unit.
    const std::vector<const char*> prints = {"印刷する", "印刷しない"};
    rSu1 = new RadioGroup(QStringLiteral("数量 1 の時の単価"),
                          {"印刷する", "印刷しない", "単位「式」の時印刷しない"}, tab);
    rSyou0 = new RadioGroup(QStringLiteral("小数点以下 ｾﾞﾛ"), prints, tab);
    rTan0 = new RadioGroup(QStringLiteral("単価 ｾﾞﾛ 印刷"), prints, tab);
    rSu0 = new RadioGroup(QStringLiteral("数量 ｾﾞﾛ 印刷"), prints, tab);
    rKin0 = new RadioGroup(QStringLiteral("金額 ｾﾞﾛ 印刷"), prints, tab);
    rSu1->setObjectName(QStringLiteral("rSu1"));
    rSyou0->setObjectName(QStringLiteral("rSyou0"));
    rTan0->setObjectName(QStringLiteral("rTan0"));
    rSu0->setObjectName(QStringLiteral("rSu0"));
    rKin0->setObjectName(QStringLiteral("rKin0"));
    grid->addWidget(rSu1, 0, 0);
    grid->addWidget(rSyou0, 0, 1);
    grid->addWidget(rTan0, 1, 0);
    grid->addWidget(rSu0, 1, 1);
    grid->addWidget(rKin0, 2, 0);
    auto* align = new QGroupBox(QStringLiteral("小数点項目の桁揃え（右揃え時）"), tab);
    auto* a = new QVBoxLayout(align);
    cSyouSu = new QCheckBox(QStringLiteral("小数点で揃える"), align);
    cSyouSu->setObjectName(QStringLiteral("cSyouSu"));
    a->addWidget(cSyouSu);
    grid->addWidget(align, 2, 1);
    PgCtrl1->addTab(tab, QStringLiteral("数値"));
}

void TFrmPage::createTextTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    const std::array<const char*, 3> groups = {"見積文字", "請求文字", "その他"};
    const std::array<const char*, 3> sides = {"見\r\n積\r\n文\r\n字", "請\r\n求\r\n文\r\n字",
                                              "そ\r\nの\r\n他"};
    // Pointers to the member arrays, so that one loop can create the nine fields and still leave
    // them in eMisM, eSeiM and eTaM, where loadControls and storeControls find them.
    const std::array<std::array<QLineEdit*, 3>*, 3> edits = {&eMisM, &eSeiM, &eTaM};
    const std::array<const char*, 3> prefixes = {"eMisM", "eSeiM", "eTaM"};
    for (std::size_t g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(QString::fromUtf8(groups[g]), tab);
        auto* b = new QGridLayout(box);
        // The side label reads top to bottom; its line breaks are those the files' texts use.
        SideLabels[g] = new QLabel(
            QString::fromUtf8(sides[g]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), box);
        b->addWidget(SideLabels[g], 0, 0, 3, 1);
        for (std::size_t i = 0; i < 3; ++i) {
            // Object names count from 1 and the arrays from 0: g = 1 and i = 2 give "eSeiM3", kept
            // in eSeiM[2].
            const std::string name = std::string(prefixes[g]) + std::to_string(i + 1);
            QLineEdit* edit = lineEdit(box, name.c_str());
            (*edits[g])[i] = edit;
            b->addWidget(label(i == 0 ? "(1)" : i == 1 ? "(2)" : "(3)", box), static_cast<int>(i), 1);
            b->addWidget(edit, static_cast<int>(i), 2);
        }
        grid->addWidget(box, static_cast<int>(g), 0);
    }
    PgCtrl1->addTab(tab, QStringLiteral("見積文字"));
}

void TFrmPage::createOtherTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    auto* title = new QGroupBox(QStringLiteral("印刷表題設定 （２ﾍﾟｰｼﾞ目以降）"), tab);
    auto* t = new QGridLayout(title);
    rBtn1 = new QRadioButton(QStringLiteral("表題文字入力"), title);
    rBtn2 = new QRadioButton(QStringLiteral("１ﾍﾟｰｼﾞと同じ"), title);
    rBtn3 = new QRadioButton(QStringLiteral("明細ﾍｯﾀﾞ設定を使用"), title);
    rBtn1->setObjectName(QStringLiteral("rBtn1"));
    rBtn2->setObjectName(QStringLiteral("rBtn2"));
    rBtn3->setObjectName(QStringLiteral("rBtn3"));
    LbTitle2 = label("表題文字", title);
    eTitle2 = lineEdit(title, "eTitle2");
    eTitle2->setMaxLength(12);
    t->addWidget(rBtn1, 0, 0);
    t->addWidget(LbTitle2, 0, 1);
    t->addWidget(eTitle2, 0, 2);
    t->addWidget(rBtn2, 1, 0);
    t->addWidget(rBtn3, 2, 0);
    // A change of choice sends toggled twice, once from the button going off and once from the one
    // going on. Only the second may act, or the title field could end in the state of the choice
    // just left.
    connect(rBtn1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            rBtn1Click();
        }
    });
    connect(rBtn2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            rBtn2Click();
        }
    });
    connect(rBtn3, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            // rBtn3 shares the handler of rBtn2: neither choice uses a typed title, so both
            // disable the field.
            rBtn2Click();
        }
    });
    grid->addWidget(title, 0, 0);
    auto* total = new QGroupBox(QStringLiteral("累計の印刷"), tab);
    auto* r = new QVBoxLayout(total);
    cRuiKu = new QCheckBox(QStringLiteral("工事項目の最終ページだけ印刷"), total);
    cRuiKu->setObjectName(QStringLiteral("cRuiKu"));
    r->addWidget(cRuiKu);
    grid->addWidget(total, 1, 0);
    grid->setRowStretch(2, 1);
    PgCtrl1->addTab(tab, QStringLiteral("その他"));
}

// Fills the controls from Page, except for those of the single layout, which ShowLayoutRow fills.
// The handlers this sets off only enable or clear controls and do not write to Page.
void TFrmPage::loadControls() {
    // An index outside the list would leave the box without a selection: 14 becomes 10 and -1
    // becomes 0. It is set before the two sizes because the change may run cPgSizeChange, which
    // clears them for a fixed paper.
    cPgSize->setCurrentIndex(std::clamp(Page.cPgSize, 0, 10));
    ePgWidth->setText(qstr(Page.ePgWidth));
    ePgHeigh->setText(qstr(Page.ePgHeigh));
    eYohaku1->setText(qstr(Page.eYohaku1));
    eYohaku2->setText(qstr(Page.eYohaku2));
    eYohaku3->setText(qstr(Page.eYohaku3));
    eYohaku4->setText(qstr(Page.eYohaku4));
    ePgSta->setText(qstr(Page.ePgSta));
    ePgInt->setText(qstr(Page.ePgInt));
    Combo2->setCurrentIndex(std::clamp(Page.Combo2, 0, 2));
    CbGHead->setChecked(Page.CbGHead);
    eJiyoM1->setText(qstr(Page.eJiyoM1));
    eJiyoM2->setText(qstr(Page.eJiyoM2));
    eZenM1->setText(qstr(Page.eZenM1));
    eRepStr->setText(qstr(Page.eRepStr));
    rYMD1->SetItemIndex(Page.rYMD1);
    EdKugiri->setText(qstr(Page.EdKugiri));
    rSu1->SetItemIndex(Page.rSu1);
    rSyou0->SetItemIndex(Page.rSyou0);
    rTan0->SetItemIndex(Page.rTan0);
    rSu0->SetItemIndex(Page.rSu0);
    rKin0->SetItemIndex(Page.rKin0);
    cSyouSu->setChecked(Page.cSyouSu);
    for (std::size_t i = 0; i < 3; ++i) {
        eMisM[i]->setText(qstr(Page.eMisM[i]));
        eSeiM[i]->setText(qstr(Page.eSeiM[i]));
        eTaM[i]->setText(qstr(Page.eTaM[i]));
    }
    (Page.TitleMode == 2 ? rBtn2 : Page.TitleMode == 3 ? rBtn3 : rBtn1)->setChecked(true);
    eTitle2->setText(qstr(Page.eTitle2));
    cRuiKu->setChecked(Page.cRuiKu);
    // Called by hand because no signal comes when the index was already the right one, and because
    // the two sizes have been written since. For a fixed paper this empties and disables them
    // again.
    cPgSizeChange();
    // toggled is silent when the button was already checked, so the state of the title field is
    // set here in either case.
    rBtn1->isChecked() ? rBtn1Click() : rBtn2Click();
}

// The reverse of loadControls, without any check: ShowAutoRows calls it while the user is still
// typing, so Page may hold unfinished numbers until OK has passed invalidEdit.
void TFrmPage::storeControls() {
    Page.cPgSize = cPgSize->currentIndex();
    Page.ePgWidth = utf8(ePgWidth);
    Page.ePgHeigh = utf8(ePgHeigh);
    Page.eYohaku1 = utf8(eYohaku1);
    Page.eYohaku2 = utf8(eYohaku2);
    Page.eYohaku3 = utf8(eYohaku3);
    Page.eYohaku4 = utf8(eYohaku4);
    Page.ePgSta = utf8(ePgSta);
    Page.ePgInt = utf8(ePgInt);
    Page.Combo2 = Combo2->currentIndex();
    Page.CbGHead = CbGHead->isChecked();
    Page.eJiyoM1 = utf8(eJiyoM1);
    Page.eJiyoM2 = utf8(eJiyoM2);
    Page.eZenM1 = utf8(eZenM1);
    Page.eRepStr = utf8(eRepStr);
    Page.rYMD1 = rYMD1->ItemIndex();
    Page.EdKugiri = utf8(EdKugiri);
    Page.rSu1 = rSu1->ItemIndex();
    Page.rSyou0 = rSyou0->ItemIndex();
    Page.rTan0 = rTan0->ItemIndex();
    Page.rSu0 = rSu0->ItemIndex();
    Page.rKin0 = rKin0->ItemIndex();
    Page.cSyouSu = cSyouSu->isChecked();
    for (std::size_t i = 0; i < 3; ++i) {
        Page.eMisM[i] = utf8(eMisM[i]);
        Page.eSeiM[i] = utf8(eSeiM[i]);
        Page.eTaM[i] = utf8(eTaM[i]);
    }
    // 1 is also the fallback: loadControls shows any mode other than 2 and 3 as rBtn1, so such a
    // mode is stored back as 1.
    Page.TitleMode = rBtn2->isChecked() ? 2 : rBtn3->isChecked() ? 3 : 1;
    Page.eTitle2 = utf8(eTitle2);
    Page.cRuiKu = cRuiKu->isChecked();
}

// Writes the fields into the row at CurrentRow, so it must run while they still show that row. The
// name column is left alone; only BtUseClick and BtUnUseClick change it.
void TFrmPage::storeLayoutRow() {
    LayoutRow& row = Page.LayoutTable[static_cast<std::size_t>(CurrentRow)];
    row[kHeaderColumn] = utf8(eHeadP1);
    row[kTitleColumn] = utf8(eGHeadP1);
    row[kDetailColumn] = utf8(eDetailP1);
    row[kFooterColumn] = utf8(eFootP1);
    row[kRowsColumn] = utf8(eGyoCnt1);
    // ShowLayoutRow checks the box for exactly "1"; any other text counts as not automatic.
    row[kAutoColumn] = CbAuto1->isChecked() ? "1" : "";
}

void TFrmPage::showEvent(QShowEvent* event) {
    // Reloaded before the dialog appears, so edits left in Page by an earlier showing that ended
    // with Cancel are gone.
    FormShow();
    QDialog::showEvent(event);
}

void TFrmPage::FormShow() {
    Page = layout_.Page;
    loadControls();
    RebuildLayoutList();
    cPgSizeChange();
    // CurrentLayout counts from 1 and the table from 0: layout 3 is row 2. A number past the end
    // of the list selects the last entry. The clamp needs at least one entry, or its upper bound
    // would be -1.
    CurrentRow = std::clamp(state_.CurrentLayout - 1, 0, CbReport->count() - 1);
    CbReport->setCurrentIndex(CurrentRow);
    ShowLayoutRow();
}

// A fixed paper has no typed size: the fields are disabled, which makes invalidEdit skip them, and
// emptied, so Page stores empty texts. A custom size is therefore lost when the user picks a fixed
// paper and then returns to ｶｽﾀﾑ.
void TFrmPage::cPgSizeChange() {
    const bool custom = cPgSize->currentIndex() == 10;
    ePgWidth->setEnabled(custom);
    ePgHeigh->setEnabled(custom);
    if (!custom) {
        ePgWidth->clear();
        ePgHeigh->clear();
    }
}

void TFrmPage::CbReportChange() {
    // Store, switch, show: after CurrentRow has changed, the fields of the old layout would be
    // written over the new one.
    storeLayoutRow();
    // The combo box reports -1 when nothing is selected, which would be no valid row.
    CurrentRow = std::max(0, CbReport->currentIndex());
    ShowLayoutRow();
}

void TFrmPage::BtUseClick() {
    const std::optional<std::string> typed =
        ui::inputBox("レイアウト名称入力", "レイアウト名称を入力して下さい");
    // Both a cancelled box and an empty name end here. An empty name column is the mark of an
    // unused layout, so it cannot serve as a name.
    if (!typed || typed->empty()) {
        return;
    }
    // The validator of the line edits does not cover the input box, so the name is tested here.
    if (const auto bad = text::firstUnencodable(*typed)) {
        ui::messageBox("「" + *bad + "」はレイアウト名称に使えない文字です。", ui::MessageKind::Warning);
        return;
    }
    const std::string name = StoredLayoutName(*typed);
    const int index = CbReport->currentIndex();
    // The entry has the form "3. name" for index 2. ShowLayoutRow cuts off the first three
    // characters, so the number, the dot and the space must keep that width.
    CbReport->setItemText(index, qstr(std::to_string(index + 1) + ". " + name));
    LayoutRow& row = Page.LayoutTable[static_cast<std::size_t>(CurrentRow)];
    // A layout taken into use starts with the heights and rows of the first one. The copy brings
    // along the name of that layout too, so the new name has to be written after it.
    row = Page.LayoutTable[0];
    row[kNameColumn] = name;
    ShowLayoutRow();
}

void TFrmPage::BtUnUseClick() {
    const int index = CbReport->currentIndex();
    CbReport->setItemText(index, qstr(std::to_string(index + 1) + ". " + kUnused));
    // Emptying the row also clears its name, which is what makes ShowLayoutRow disable its fields.
    Page.LayoutTable[static_cast<std::size_t>(CurrentRow)] = LayoutRow{};
    // The row is changed without storeLayoutRow: the fields still show the heights of the layout
    // just given up and would fill the emptied row again.
    CurrentRow = 0;
    CbReport->setCurrentIndex(0);
    ShowLayoutRow();
}

void TFrmPage::CbAuto1Click() {
    // An automatic count is computed, not typed. While disabled, the field is also passed over by
    // invalidEdit.
    eGyoCnt1->setEnabled(!CbAuto1->isChecked());
}

// Recomputes the automatic row counts from what the controls hold now. SetAutoRows works on a
// document, so Page is lent to layout_ for the call, the result is taken back, and the document
// gets its own page again before anything else can see the change.
void TFrmPage::ShowAutoRows() {
    storeControls();
    storeLayoutRow();
    const PageDesign before = layout_.Page;
    layout_.Page = Page;
    SetAutoRows(layout_);
    Page = layout_.Page;
    layout_.Page = before;
    // Only the layout on display needs its field renewed. Changed counts of other layouts stay in
    // Page and appear when they are selected.
    if (CbAuto1->isChecked()) {
        eGyoCnt1->setText(qstr(Page.LayoutTable[static_cast<std::size_t>(CurrentRow)][kRowsColumn]));
    }
}

void TFrmPage::CbGHeadClick() {
    // Disabling keeps the text, so the height is still stored and returns when the box is checked
    // again.
    eGHeadP1->setEnabled(CbGHead->isChecked());
}

void TFrmPage::rBtn1Click() {
    eTitle2->setEnabled(true);
    LbTitle2->setEnabled(true);
}

void TFrmPage::rBtn2Click() {
    eTitle2->setEnabled(false);
    LbTitle2->setEnabled(false);
}

void TFrmPage::Button3Click() {
    printing::PrinterSetup(this, printRange_);
}

// Shows the row at CurrentRow. The name comes from the list and the values from the table, so
// callers must have set the current entry and CurrentRow to the same layout first.
void TFrmPage::ShowLayoutRow() {
    // "3. 未使用" becomes "未使用". This relies on a number of one digit.
    const std::string name = CbReport->currentText().mid(3).toStdString();
    const int layoutNo = CurrentRow + 1;
    BtUse->setEnabled(name == kUnused);
    // Layouts 1 and 2 cannot be given up; from 3 on, a layout in use can.
    BtUnUse->setEnabled(name != kUnused && layoutNo >= 3);
    const LayoutRow& row = Page.LayoutTable[static_cast<std::size_t>(CurrentRow)];
    eHeadP1->setText(qstr(row[kHeaderColumn]));
    eGHeadP1->setText(qstr(row[kTitleColumn]));
    eDetailP1->setText(qstr(row[kDetailColumn]));
    eFootP1->setText(qstr(row[kFooterColumn]));
    eGyoCnt1->setText(qstr(row[kRowsColumn]));
    CbAuto1->setChecked(row[kAutoColumn] == "1");
    // Layouts 1 and 2 count as used even without a name. For an unused one the groups are
    // disabled, and with them every field inside, whatever its own setting.
    const bool inUse = layoutNo <= 2 || !row[kNameColumn].empty();
    BandGroup->setEnabled(inUse);
    RowGroup->setEnabled(inUse);
    // Setting a box to the value it already had sends no signal, so both handlers are called to
    // bring the fields in line with this row.
    CbAuto1Click();
    CbGHeadClick();
}

void TFrmPage::RebuildLayoutList() {
    CbReport->clear();
    // The qualifier is needed: without it the name would find this method instead of the function
    // of the namespace. clear drops the selection and the first entry added becomes current, so
    // FormShow selects its layout afterwards.
    for (const std::string& item : layouteditor::RebuildLayoutList(Page, layout_.ReportKind)) {
        CbReport->addItem(qstr(item));
    }
}

// Returns the first enabled field with a wrong value and fills the message, or null with the
// message untouched. Disabled fields are passed over: a fixed paper's size, an automatic row
// count, and the heights of an unused layout.
QLineEdit* TFrmPage::invalidEdit(std::string& message) const {
    for (QLineEdit* edit : decimalEdits_) {
        if (edit->isEnabled() && !ValidMillimetres(utf8(edit))) {
            message = InvalidValueMessage(utf8(edit), edit->toolTip().toStdString(), false);
            return edit;
        }
    }
    for (QLineEdit* edit : digitEdits_) {
        // Counts have their own rule and wording, chosen by the last argument of
        // InvalidValueMessage.
        if (edit->isEnabled() && !ValidCount(utf8(edit))) {
            message = InvalidValueMessage(utf8(edit), edit->toolTip().toStdString(), true);
            return edit;
        }
    }
    return nullptr;
}

void TFrmPage::Button2Click() {
    if (cPgSize->currentIndex() == 10 && (ePgWidth->text().isEmpty() || ePgHeigh->text().isEmpty())) {
        // When both sizes are missing, the focus goes to the width.
        QLineEdit* missing = ePgWidth->text().isEmpty() ? ePgWidth : ePgHeigh;
        ui::messageBox("ｶｽﾀﾑ用紙の場合は用紙の大きさを入力してください。", ui::MessageKind::Warning);
        missing->setFocus();
        return;
    }
    std::string message;
    if (QLineEdit* bad = invalidEdit(message)) {
        ui::messageBox(message, ui::MessageKind::Error);
        bad->setFocus();
        return;
    }
    storeControls();
    LayoutRow& row = Page.LayoutTable[static_cast<std::size_t>(CurrentRow)];
    // An unused layout from the third on is not stored, so its row stays blank and does not pick
    // up zeros from the loop.
    if (!row[kNameColumn].empty() || CurrentRow < 2) {
        for (QLineEdit* edit : zeroWhenEmpty_) {
            // Enter presses OK without moving the focus, so the field being edited may not have
            // had its FocusOut and can still be empty.
            eHeadP1Exit(edit);
        }
        storeLayoutRow();
    }
    // The checks read the values through the layout; it keeps its own until all of them pass.
    const PageDesign before = layout_.Page;
    layout_.Page = Page;
    // The rows computed from the page are the ones the design shows and the file gets.
    SetAutoRows(layout_);
    // Taken back so that offerFittingRows, which edits Page and copies it to the document, starts
    // from the computed rows.
    Page = layout_.Page;
    bool taken = false;
    try {
        // Each check runs only if those before it passed, so the user sees one question at a time.
        // offerBringingIn must stay last: it moves objects in the document, while a refusal
        // restores only the page.
        taken = passes(PaperLimitExceeded(layout_)) && passes(RowsWithoutDetailHeight(layout_)) &&
                offerFittingRows() && passes(GridRowsExceeded(layout_)) && offerBringingIn();
    } catch (const LayoutEditError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
    }
    if (!taken) {
        // Reached after a refusal and after an exception alike. The dialog stays open and Page
        // keeps the edits, including a row count accepted in offerFittingRows.
        layout_.Page = before;
        return;
    }
    accept();
}

// Asks about each layout whose content is too long for the page. False means that the user wants
// to return to the dialog, with the layout in question shown; true means that each one was either
// fitted or accepted as it is.
bool TFrmPage::offerFittingRows() {
    for (const PageOverflow& o : PageOverflows(layout_)) {
        const std::string message = PageOverflowMessage(o);
        // No row count would make it fit, so the only choice is to keep the page or go back to the
        // heights.
        if (o.FittingRows <= 0) {
            if (ui::messageBox(message + "\r\n\r\nこのまま設定しますか？（ｷｬﾝｾﾙ: ﾍﾟｰｼﾞ設計に戻ります）",
                               ui::MessageKind::Warning, ui::Buttons::OkCancel) != ui::Answer::Ok) {
                showLayout(o.Layout, eHeadP1);
                return false;
            }
            continue;
        }
        const ui::Answer answer =
            ui::messageBox(message + "\r\n\r\n明細の行数を " + std::to_string(o.FittingRows) +
                               " 行（自動）にしますか？（ｷｬﾝｾﾙ: ﾍﾟｰｼﾞ設計に戻ります）",
                           ui::MessageKind::Confirmation, ui::Buttons::YesNoCancel);
        if (answer == ui::Answer::Cancel) {
            showLayout(o.Layout, eGyoCnt1);
            return false;
        }
        // No keeps the count as it is and goes on to the next layout.
        if (answer != ui::Answer::Yes) {
            continue;
        }
        // Layout counts from 1: layout 2 is row 1 of the table.
        LayoutRow& row = Page.LayoutTable[static_cast<std::size_t>(o.Layout - 1)];
        row[kRowsColumn] = std::to_string(o.FittingRows);
        row[kAutoColumn] = "1";
        if (o.Layout - 1 == CurrentRow) {
            // The fields must follow the table, because a later showLayout stores them and would
            // bring the old count back.
            ShowLayoutRow();
        }
        // The remaining checks read the document, so they must find the new count there.
        layout_.Page = Page;
    }
    return true;
}

bool TFrmPage::offerBringingIn() {
    // Grids fitted to their bands follow the heights by themselves: the others are asked about.
    const std::vector<std::string> off = ObjectsOffThePage(layout_);
    if (off.empty()) {
        return true;
    }
    // The plan is made before asking, because its text is part of the question and its number of
    // moves decides which buttons are offered.
    const BlockPlan plan = PlanBringingIn(layout_, off);
    const std::string text = "次のオブジェクトが用紙の余白の内側またはバンドの高さからはみ出します。" +
                             BlockPlanText(layout_, off, plan) + "\r\n\r\n";
    // Nothing to move: the question is only whether to keep the page so.
    const ui::Answer answer =
        plan.Moves.empty()
            ? ui::messageBox(text + "このまま設定しますか？（ｷｬﾝｾﾙ: ﾍﾟｰｼﾞ設計に戻ります）",
                             ui::MessageKind::Warning, ui::Buttons::OkCancel)
            : ui::messageBox(
                  text + "用紙の内側に移しますか？（いいえ: このまま設定します、ｷｬﾝｾﾙ: ﾍﾟｰｼﾞ設計に戻ります）",
                  ui::MessageKind::Confirmation, ui::Buttons::YesNoCancel);
    if (answer == ui::Answer::Cancel) {
        return false;
    }
    // Yes exists only when there is something to move. OK and No both keep the objects where they
    // are and let the page through.
    if (answer == ui::Answer::Yes) {
        ApplyBlockPlan(layout_, plan);
    }
    return true;
}

// An empty limit means that the check found nothing. Otherwise the message is shown, the focus
// goes to a field that can cure it, and false stops the chain in Button2Click.
bool TFrmPage::passes(const std::optional<PageLimit>& limit) {
    if (!limit) {
        return true;
    }
    ui::messageBox(limit->Message, ui::MessageKind::Warning);
    const bool custom = cPgSize->currentIndex() == 10;
    // The size of a fixed paper cannot be typed, so the focus goes to the left or top margin
    // instead. For rows, the layout concerned may not be the one on display and is brought up
    // first.
    switch (limit->What) {
        case PageLimit::Width:
            (custom ? ePgWidth : eYohaku1)->setFocus();
            break;
        case PageLimit::Length:
            (custom ? ePgHeigh : eYohaku2)->setFocus();
            break;
        case PageLimit::Rows:
            showLayout(limit->Layout, eGyoCnt1);
            break;
    }
    return false;
}

void TFrmPage::showLayout(int layoutNo, QLineEdit* edit) {
    // The heights and the rows are on the first tab, which must be in front for their fields to
    // take the focus.
    PgCtrl1->setCurrentIndex(0);
    if (layoutNo - 1 != CurrentRow) {
        // The layout being left is stored first. If the wanted layout is already shown, its fields
        // are not touched.
        storeLayoutRow();
        CurrentRow = std::clamp(layoutNo - 1, 0, CbReport->count() - 1);
        CbReport->setCurrentIndex(CurrentRow);
        ShowLayoutRow();
    }
    // 自動 rows are not typed: the detail height is what changes them.
    (edit->isEnabled() ? edit : eDetailP1)->setFocus();
}

// Puts 0 into a field left empty, so that the table holds a number. Called from eventFilter on
// leaving the field and from Button2Click for the whole group.
void TFrmPage::eHeadP1Exit(QLineEdit* edit) {
    if (edit->text().isEmpty()) {
        edit->setText(QStringLiteral("0"));
    }
}

bool TFrmPage::eYohaku1Exit(QLineEdit* edit) {
    // A dialog closed by Cancel keeps nothing it would have to complain about.
    if (!isVisible() || IsDecimalText(utf8(edit))) {
        return true;
    }
    ui::messageBox(InvalidValueMessage(utf8(edit), edit->toolTip().toStdString()), ui::MessageKind::Error);
    // The focus has already moved on when this runs, so it is brought back to the refused value;
    // false reports the refusal to the caller.
    edit->setFocus();
    return false;
}

// Sees the events of each line edit before the edit does. Keys that cannot belong to a number are
// swallowed, and empty heights become 0 on leaving; everything else goes on to the base class.
bool TFrmPage::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        const bool decimal =
            std::find(decimalEdits_.begin(), decimalEdits_.end(), edit) != decimalEdits_.end();
        const bool digits = std::find(digitEdits_.begin(), digitEdits_.end(), edit) != digitEdits_.end();
        // Arrow keys carry no text, and Backspace or Ctrl+V give control characters, so they pass.
        // Pasted text is therefore not filtered here, but invalidEdit looks at it on OK.
        if ((decimal || digits) && !typed.isEmpty() && typed[0].isPrint()) {
            const QChar c = typed[0];
            // Only the ASCII digits pass, so a full-width "３" is refused. The form of the number
            // is not judged: "1.2.3" can be typed and is left to the later checks.
            const bool allowed = (c >= u'0' && c <= u'9') || (decimal && c == u'.');
            if (!allowed) {
                QApplication::beep();
                // True ends the event here, so the edit does not receive the key.
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The event is not consumed: the edit still needs its FocusOut to stop the cursor and
        // finish its own work.
        if (std::find(zeroWhenEmpty_.begin(), zeroWhenEmpty_.end(), edit) != zeroWhenEmpty_.end()) {
            eHeadP1Exit(edit);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace layouteditor
