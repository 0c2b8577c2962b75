/*
 * Edits the kind, line and fill of a shape on top of the base dialog TForm5. LoadObject copies the
 * shape into the controls, and ApplyEdits gathers them into a ShapeEdits for ApplyShape. In
 * between, the click handlers keep dependent controls in step: the line width decides whether a
 * style can be chosen, and the kind decides whether a fill can. The fill colour is shown by no
 * control and is kept in BrushColour.
 */
#include "layouteditor/tfrmisp.h"

#include <QGridLayout>
#include <algorithm>

#include "layouteditor/tform1.h"
#include "printables/tzeshapeex.h"

namespace layouteditor {

TFrmISp::TFrmISp(TForm1& form) : TForm5(form) {
    setObjectName(QStringLiteral("FrmISp"));
    SetKindCaption(QStringLiteral("図形"));
    auto* column = new QVBoxLayout;
    BodyRow->addLayout(column);
    RGrp1 = new QGroupBox(QStringLiteral("図形の種類"));
    RGrp1->setObjectName(QStringLiteral("RGrp1"));
    auto* kinds = new QGridLayout(RGrp1);
    KindGroup = new QButtonGroup(this);
    const char* names[] = {"長方形", "円", "縦線", "横線", "上下の線", "左右の線"};
    // The button id is the position in names, and LoadObject looks buttons up by the numeric value
    // of the shape's kind, so the order here must match that enum. Id 3, 横線, lands in row 1,
    // column 1.
    for (int i = 0; i < 6; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(names[i]));
        KindGroup->addButton(button, i);
        kinds->addWidget(button, i / 2, i % 2);
    }
    column->addWidget(RGrp1);

    auto* lines = new QHBoxLayout;
    auto* widthBox = new QVBoxLayout;
    widthBox->addWidget(new QLabel(QStringLiteral("線の太さ")));
    ListBox1 = new LineListBox(LineListBox::Kind::ShapeWidths);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    widthBox->addWidget(ListBox1);
    widthBox->addStretch(1);
    auto* styleBox = new QVBoxLayout;
    styleBox->addWidget(new QLabel(QStringLiteral("線の種類")));
    ListBox2 = new LineListBox(LineListBox::Kind::Styles);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    styleBox->addWidget(ListBox2);
    styleBox->addStretch(1);
    lines->addLayout(widthBox);
    lines->addLayout(styleBox);
    column->addLayout(lines);

    auto* fill = new QGroupBox(QStringLiteral("塗りつぶし"));
    auto* fillRow = new QHBoxLayout(fill);
    rNuri1 = new QRadioButton(QStringLiteral("無し"));
    rNuri1->setObjectName(QStringLiteral("rNuri1"));
    rNuri2 = new QRadioButton(QStringLiteral("有り"));
    rNuri2->setObjectName(QStringLiteral("rNuri2"));
    btnColor = new QPushButton(QStringLiteral("色設定..."));
    btnColor->setObjectName(QStringLiteral("btnColor"));
    fillRow->addWidget(rNuri1);
    fillRow->addWidget(rNuri2);
    fillRow->addWidget(btnColor);
    column->addWidget(fill);

    connect(KindGroup, &QButtonGroup::idClicked, this, &TFrmISp::RGrp1Click);
    connect(ListBox1, &QListWidget::itemClicked, this, &TFrmISp::ListBox1Click);
    // Changing the choice toggles both buttons and runs the handler twice, which is harmless
    // because it only reads their state.
    connect(rNuri1, &QRadioButton::toggled, this, &TFrmISp::rNuri2Click);
    connect(rNuri2, &QRadioButton::toggled, this, &TFrmISp::rNuri2Click);
    connect(btnColor, &QPushButton::clicked, this, &TFrmISp::btnColorClick);
}

int TFrmISp::Kind() const {
    // checkedId is -1 while no button is checked; that counts as 0, 長方形.
    return std::max(0, KindGroup->checkedId());
}

void TFrmISp::LoadObject() {
    const auto* shape = dynamic_cast<const printables::TZEShapeEx*>(Object());
    if (shape == nullptr) {
        return;
    }
    if (QAbstractButton* kind = KindGroup->button(static_cast<int>(shape->Shape()))) {
        kind->setChecked(true);
    }
    // Keeps the index within entries 0 to 3: a pen width of 7 selects entry 3.
    ListBox1->SetItemIndex(std::clamp(shape->Pen().width, 0, 3));
    ListBox2->SetItemIndex(std::clamp(static_cast<int>(shape->Pen().style), 0, 4));
    // Setting the index does not emit itemClicked, so the handler is called directly, after both
    // lists are set, as it may reset the style.
    ListBox1Click();
    BrushColour = shape->Brush().color;
    const bool filled = shape->Brush().style != print::BrushStyle::Clear;
    rNuri2->setChecked(filled);
    rNuri1->setChecked(!filled);
    btnColor->setEnabled(filled);
    // Comes last because it needs both the kind and the fill choice to settle the colour button.
    RGrp1Click();
}

// Disabled fill buttons keep their check mark, so going to a kind without fill and back restores
// the choice.
void TFrmISp::RGrp1Click() {
    const bool fill = ShapeFillEnabled(Kind());
    rNuri1->setEnabled(fill);
    rNuri2->setEnabled(fill);
    btnColor->setEnabled(fill && rNuri2->isChecked());
}

void TFrmISp::ListBox1Click() {
    const bool styles = ShapeStyleEnabled(ListBox1->ItemIndex());
    // The style falls back to the first entry, and the earlier one does not return when a width
    // that allows styles is chosen again.
    if (!styles) {
        ListBox2->SetItemIndex(0);
    }
    ListBox2->setEnabled(styles);
}

void TFrmISp::rNuri2Click() {
    btnColor->setEnabled(rNuri2->isChecked() && rNuri2->isEnabled());
}

void TFrmISp::btnColorClick() {
    // Without a chosen colour the old one stays.
    if (const std::optional<print::Color> chosen = Form1.ExecuteColorDialog(BrushColour)) {
        BrushColour = *chosen;
    }
}

void TFrmISp::ApplyEdits() {
    ShapeEdits edits;
    edits.Geometry = Geometry();
    edits.Kind = Kind();
    edits.WidthItem = std::max(0, ListBox1->ItemIndex());
    edits.StyleItem = std::max(0, ListBox2->ItemIndex());
    edits.Filled = rNuri2->isChecked();
    edits.BrushColour = BrushColour;
    ApplyShape(Layout, State, ObjectName(), edits);
}

}  // namespace layouteditor
