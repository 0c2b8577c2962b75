/*
 * Lets the user load a 建設物価 price file and edit the conversion table that gives new items their
 * class codes. The constructor adds the file kind and eight two-digit boxes to the layouts of
 * PriceLoadForm, then FormCreate opens the unit table and starts the base form. Choosing a file
 * presets the file kind. Both import methods start the same runImport; the format reaches it
 * through fillOptions.
 */
#include "masters/tfrloadkb.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/tfrmdbm.h"
#include "masters/unittable.h"
#include "platform/db/database.h"
#include "platform/ui/qtconvert.h"

namespace masters {

TFrLoadKB::TFrLoadKB(core::TFrmDbm& dbm, QWidget* parent)
    : PriceLoadForm(dbm, PricePublication::Kensetsu, parent),
      TblTani(dbm.Session0, std::string(core::kAliasIni), std::string(kTaniTbl)) {
    setObjectName(QStringLiteral("FrLoadKB"));
    setWindowTitle(QStringLiteral("建設物価ﾃﾞｰﾀ入力"));
    RgKind = radioGroup(this, QStringLiteral("ファイルの種類"),
                        {QStringLiteral("CSV"), QStringLiteral("固定長ﾚｺｰﾄﾞ")}, RgKindButtons);
    RgKind->setObjectName(QStringLiteral("RgKind"));
    options_->insertWidget(0, RgKind);
    conversion_->setTitle(QStringLiteral("新規追加用変換テーブル　建設物価コード→分類コード"));

    auto* group = new QWidget(conversion_);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto box = [group](const char* name) {
        auto* b = new QLineEdit(group);
        b->setObjectName(ui::qs(name));
        b->setMaxLength(2);
        b->setFixedWidth(32);
        return b;
    };
    EdKB1S = box("EdKB1S");
    EdKB2S = box("EdKB2S");
    EdKB3S = box("EdKB3S");
    EdKB1E = box("EdKB1E");
    EdKB2E = box("EdKB2E");
    EdKB3E = box("EdKB3E");
    EdHmeS = box("EdHmeS");
    EdHmeE = box("EdHmeE");
    const auto label = [group](const char* text) { return new QLabel(ui::qs(text), group); };
    grid->addWidget(label("建設物価コード (大-中-小)"), 0, 0);
    // The eleven widgets take columns 1 to 11, so column ends at 12; the stretch set below on that
    // empty column keeps the boxes together at the left.
    int column = 1;
    for (QWidget* w :
         std::initializer_list<QWidget*>{EdKB1S, label("-"), EdKB2S, label("-"), EdKB3S, label("～"), EdKB1E,
                                         label("-"), EdKB2E, label("-"), EdKB3E}) {
        grid->addWidget(w, 0, column++);
    }
    grid->addWidget(label("分類コード"), 1, 0);
    grid->addWidget(EdHmeS, 1, 1);
    grid->addWidget(label("～"), 1, 2);
    grid->addWidget(EdHmeE, 1, 3);
    grid->setColumnStretch(column, 1);
    rowBoxes_->addWidget(group);
    FormCreate();
}

void TFrLoadKB::FormCreate() {
    // The unit codes came with the installation; a work folder without them gets the table empty.
    const auto work = dbm_.Session0.database(core::kAliasIni);
    if (!work->tableExists(kTaniTbl)) {
        work->createTable(TaniTblDef());
    }
    // The unit table is opened before the base form starts, so that unitTable() hands out an open
    // table from then on.
    TblTani.open();
    PriceLoadForm::FormCreate(
        {QStringLiteral("No."), QStringLiteral("建設物価コード"), {}, QStringLiteral("分類コード")});
}

void TFrLoadKB::FormClose() {
    // Closing runs in the reverse order of FormCreate: the base first, then the unit table it can
    // reach through unitTable().
    PriceLoadForm::FormClose();
    TblTani.close();
}

std::vector<QLineEdit*> TFrLoadKB::boxes() const {
    return {EdKB1S, EdKB2S, EdKB3S, EdKB1E, EdKB2E, EdKB3E, EdHmeS, EdHmeE};
}

bool TFrLoadKB::boxTakes(QLineEdit*, QChar c) const {
    return c >= u'0' && c <= u'9';
}

bool TFrLoadKB::TakeRowFromEdits(PriceRow& row) {
    return takeRowFromBoxes<KBBoxes>(row, &KBBadBox, &KBRowFromBoxes);
}

void TFrLoadKB::fillBoxes(const PriceRow& row) {
    showBoxes(KBBoxesFromRow(row));
}

void TFrLoadKB::fileChosen(const std::string& path) {
    const QString name = ui::qs(path);
    // PRICES.CSV and prices.csv both select button 0; a name such as prices.txt selects button 1,
    // fixed length. This is a preset: importFile and fillOptions read the button later, so the
    // user can still change it.
    RgKindButtons->button(name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? 0 : 1)
        ->setChecked(true);
}

void TFrLoadKB::fillOptions(PriceImportOptions& options) const {
    options.fixed = RgKindButtons->checkedId() == 1;
}

void TFrLoadKB::importFile() {
    if (RgKindButtons->checkedId() == 1) {
        ImportFixed();
    } else {
        ImportCsv();
    }
}

void TFrLoadKB::ImportCsv() {
    runImport();
}

void TFrLoadKB::ImportFixed() {
    runImport();
}

int TFrLoadKB::NewCodeForKey(const std::string& key) {
    return NewCodeThroughRows(PricePublication::Kensetsu, rows(), TblHin, TblHme, key);
}

std::string TFrLoadKB::TrimFullWidthBlanks(const std::string& s) {
    // The masters:: prefix picks the free function; without it the call would find this member
    // again and recurse without end.
    return masters::TrimFullWidthBlanks(s);
}

}  // namespace masters
