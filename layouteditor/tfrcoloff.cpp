/*
 * Asks for four margins in millimetres, while the program holds them as whole tenths of a
 * millimetre. The constructor shows the margins it was given as text and keeps a copy of them. OK
 * turns all four texts back into tenths in a separate record and replaces the copy once every
 * field has passed; Cancel leaves the copy as it was.
 */
#include "layouteditor/tfrcoloff.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <string>

#include "layouteditor/layoutdocument.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/pagedesigncheck.h"
#include "layouteditor/tfrmcolk.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

namespace {

// Dividing by 10.0 rather than 10 keeps the fraction: 25 tenths become 2.5, where integer division
// would give 2.
QString marginText(int tenths) {
    return QString::fromStdString(text::formatFloat("0.#", tenths / 10.0));
}

// The tenths of a typed margin; throws LayoutEditError naming the field.
int typedTenths(const QLineEdit* edit, const char* field) {
    const std::string typed = edit->text().toStdString();
    const std::optional<double> mm = text::parseFloat(typed);
    // The value is dereferenced below, so text that does not parse has to throw here. The upper
    // limit of 3276.7 mm is 32767 tenths, the largest signed 16-bit number.
    if (typed.empty() || !ValidMillimetres(typed) || !mm) {
        throw LayoutEditError(RangeMessage(std::string("ｶﾗﾑ余白 ") + field, "0", "3276.7"));
    }
    // A typed 2.3 is held as slightly less than 2.3, so cutting off the product could give 22;
    // rounding gives 23.
    return printables::RoundHalfAway(static_cast<long double>(*mm) * 10);
}

}  // namespace

TFrColOff::TFrColOff(const ColumnMargins& margins, QWidget* parent) : QDialog(parent), margins_(margins) {
    setObjectName(QStringLiteral("FrColOff"));
    setWindowTitle(QStringLiteral("ｶﾗﾑ余白設定"));
    auto* main = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("ｶﾗﾑ余白（mm）"), this);
    auto* grid = new QGridLayout(box);
    auto edit = [box](const char* name, int tenths) {
        auto* e = new QLineEdit(marginText(tenths), box);
        e->setObjectName(QString::fromLatin1(name));
        // The filter looks at key presses, so pasted text can still hold anything and typedTenths
        // has to check it.
        InstallLengthKeyFilter(e);
        return e;
    };
    EdTop = edit("EdTop", margins.Top);
    EdLeft = edit("EdLeft", margins.Left);
    EdRight = edit("EdRight", margins.Right);
    EdBottom = edit("EdBottom", margins.Bottom);
    grid->addWidget(new QLabel(QStringLiteral("上"), box), 0, 0);
    grid->addWidget(EdTop, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("左"), box), 1, 0);
    grid->addWidget(EdLeft, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("右"), box), 2, 0);
    grid->addWidget(EdRight, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("下"), box), 3, 0);
    grid->addWidget(EdBottom, 3, 1);
    main->addWidget(box);
    auto* buttons = new QHBoxLayout;
    BtOk = new QPushButton(QStringLiteral("OK"), this);
    BtOk->setObjectName(QStringLiteral("BtOk"));
    BtOk->setDefault(true);
    BtCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    main->addLayout(buttons);
    connect(BtOk, &QPushButton::clicked, this, &TFrColOff::BtOkClick);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrColOff::BtOkClick() {
    ColumnMargins typed;
    // The fields are read in this order and the first bad one throws, so one message appears even
    // when several are wrong.
    try {
        typed.Top = typedTenths(EdTop, "上");
        typed.Left = typedTenths(EdLeft, "左");
        typed.Right = typedTenths(EdRight, "右");
        typed.Bottom = typedTenths(EdBottom, "下");
    } catch (const LayoutEditError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    }
    margins_ = typed;
    accept();
}

}  // namespace layouteditor
