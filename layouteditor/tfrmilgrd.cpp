/*
 * Edits the lines, counts and fill of a ruled grid, and serves as the base of further grid
 * dialogs. The preview grid is the store for the chosen pens: loading copies the object's six pens
 * into it, a line button replaces one of them, and GridEdits reads them back. The counts are held
 * by the two UpDown controls and the fill colour by BrushColour. The object is only read until
 * ApplyEdits passes the collected values on; a derived dialog can take the same values from
 * GridEdits and apply them in its own way.
 */
#include "layouteditor/tfrmilgrd.h"

#include <QGridLayout>
#include <QIntValidator>
#include <algorithm>
#include <memory>
#include <utility>

#include "layouteditor/tform1.h"
#include "printables/ruledgrid.h"

namespace layouteditor {

namespace {

QToolButton* lineButton(const char* name, const char* caption) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(caption));
    button->setFixedSize(26, 22);
    return button;
}

// A count typed in digits; once left it shows the count it stands for, held inside its range.
QLineEdit* countEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    // Typing stays off until LoadObject finds a plain rule grid.
    edit->setReadOnly(true);
    edit->setMaximumWidth(40);
    // A line edit reports editingFinished only for input its validator accepts. Since 0 passes
    // here, leaving the field with 0 still reaches the handler that brings the count into range.
    edit->setValidator(new QIntValidator(0, 999, edit));
    return edit;
}

}  // namespace

TFrmILGrd::TFrmILGrd(TForm1& form) : TForm5(form) {
    setObjectName(QStringLiteral("FrmILGrd"));
    SetKindCaption(QStringLiteral("罫線"));
    GridColumn = new QVBoxLayout;
    BodyRow->addLayout(GridColumn);

    auto* lines = new QGroupBox(QStringLiteral("罫線"));
    auto* linesGrid = new QGridLayout(lines);
    auto preview = std::make_unique<printables::TZELineGridEx>();
    preview->SetBounds(0, 0, 120, 60);
    // Two columns and two rows are the fewest that have an inner vertical and an inner horizontal
    // line to show.
    preview->SetColCount(2);
    preview->SetRowCount(2);
    Line1 = new printables::DesignObjectHost(std::move(preview), lines);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFixedSize(120, 60);
    // The preview takes no clicks of its own; a line is chosen with the buttons around it.
    Line1->setAttribute(Qt::WA_TransparentForMouseEvents);
    SpTop = lineButton("SpTop", "上");
    SpHor = lineButton("SpHor", "横");
    SpBottom = lineButton("SpBottom", "下");
    SpLeft = lineButton("SpLeft", "左");
    SpVer = lineButton("SpVer", "縦");
    SpRight = lineButton("SpRight", "右");
    linesGrid->addWidget(SpTop, 0, 1, Qt::AlignCenter);
    linesGrid->addWidget(SpLeft, 1, 0);
    linesGrid->addWidget(Line1, 1, 1);
    linesGrid->addWidget(SpRight, 1, 2);
    linesGrid->addWidget(SpBottom, 2, 1, Qt::AlignCenter);
    auto* inner = new QHBoxLayout;
    inner->addWidget(SpHor);
    inner->addWidget(SpVer);
    linesGrid->addLayout(inner, 3, 1, Qt::AlignCenter);
    const std::array<std::pair<QToolButton*, GridLine>, 6> buttons = {{{SpTop, kLineTop},
                                                                       {SpLeft, kLineLeft},
                                                                       {SpRight, kLineRight},
                                                                       {SpBottom, kLineBottom},
                                                                       {SpHor, kLineHor},
                                                                       {SpVer, kLineVer}}};
    for (const auto& [button, line] : buttons) {
        // The handler keeps its own copy of the line, as the loop variable is gone by the time the
        // button is clicked.
        connect(button, &QToolButton::clicked, this, [this, line = line] { SpTopClick(line); });
    }
    auto* widthBox = new QVBoxLayout;
    widthBox->addWidget(new QLabel(QStringLiteral("線の太さ")));
    ListBox1 = new LineListBox(LineListBox::Kind::GridWidths);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    widthBox->addWidget(ListBox1);
    widthBox->addStretch(1);
    auto* styleBox = new QVBoxLayout;
    styleBox->addWidget(new QLabel(QStringLiteral("線の種類")));
    ListBox2 = new LineListBox(LineListBox::Kind::Styles);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    styleBox->addWidget(ListBox2);
    styleBox->addStretch(1);
    linesGrid->addLayout(widthBox, 0, 3, 4, 1);
    linesGrid->addLayout(styleBox, 0, 4, 4, 1);
    ListBox1->SetItemIndex(2);
    ListBox2->SetItemIndex(0);
    // itemClicked comes from the user's click, not from SetItemIndex, so applyStyleRule can reset
    // the style without being called again.
    connect(ListBox1, &QListWidget::itemClicked, this, &TFrmILGrd::ListBox1Click);
    connect(ListBox2, &QListWidget::itemClicked, this, &TFrmILGrd::ListBox2Click);
    GridColumn->addWidget(lines);

    auto* lower = new QHBoxLayout;
    auto* counts = new QGridLayout;
    eRowCount = countEdit("eRowCount");
    UpDown2 = new UpDown(eRowCount, 1, kMaxGridCount);
    UpDown2->setObjectName(QStringLiteral("UpDown2"));
    eColCount = countEdit("eColCount");
    UpDown1 = new UpDown(eColCount, 1, kMaxGridCount);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    for (const auto& [edit, upDown] : {std::pair{eRowCount, UpDown2}, std::pair{eColCount, UpDown1}}) {
        connect(edit, &QLineEdit::editingFinished, this, [edit = edit, upDown = upDown] {
            // Setting the position to its own value rewrites the typed digits. A read-only field
            // has nothing typed in it and is skipped.
            if (!edit->isReadOnly()) {
                upDown->SetPosition(upDown->Position());
            }
        });
    }
    counts->addWidget(new QLabel(QStringLiteral("行")), 0, 0);
    counts->addWidget(eRowCount, 0, 1);
    counts->addWidget(UpDown2, 0, 2);
    counts->addWidget(new QLabel(QStringLiteral("列")), 1, 0);
    counts->addWidget(eColCount, 1, 1);
    counts->addWidget(UpDown1, 1, 2);
    lower->addLayout(counts);

    FillGroup = new QGroupBox(QStringLiteral("塗りつぶし"));
    auto* fill = new QHBoxLayout(FillGroup);
    rNuri1 = new QRadioButton(QStringLiteral("無し"));
    rNuri1->setObjectName(QStringLiteral("rNuri1"));
    rNuri2 = new QRadioButton(QStringLiteral("有り"));
    rNuri2->setObjectName(QStringLiteral("rNuri2"));
    btnColor = new QPushButton(QStringLiteral("色設定..."));
    btnColor->setObjectName(QStringLiteral("btnColor"));
    fill->addWidget(rNuri1);
    fill->addWidget(rNuri2);
    fill->addWidget(btnColor);
    lower->addWidget(FillGroup);
    GridColumn->addLayout(lower);
    // The radio buttons are not connected yet, so the colour button has to be disabled by hand to
    // match.
    rNuri1->setChecked(true);
    btnColor->setEnabled(false);
    // One switch toggles both buttons and runs the slot twice; it looks only at rNuri2, so the
    // order of the two calls does not matter.
    connect(rNuri1, &QRadioButton::toggled, this, &TFrmILGrd::rNuri2Click);
    connect(rNuri2, &QRadioButton::toggled, this, &TFrmILGrd::rNuri2Click);
    connect(btnColor, &QPushButton::clicked, this, &TFrmILGrd::btnColorClick);
}

printables::TZELineGridEx& TFrmILGrd::Preview() const {
    // The cast holds because the constructor hands the host a TZELineGridEx.
    return static_cast<printables::TZELineGridEx&>(Line1->object());
}

void TFrmILGrd::LoadObject() {
    // The cast is to the common base RuledGrid, so that the dialogs built on this one can load
    // their own kinds of grid here. Any other object leaves the fields untouched.
    const auto* grid = dynamic_cast<const printables::RuledGrid*>(Object());
    if (grid == nullptr) {
        return;
    }
    const std::string name = ObjectName();
    // What may be edited depends on the band as well as on the object, so the same kind of grid
    // can open with different fields locked.
    const RuleGridEnabling enabling = RuleGridEditsEnabled(name, Layout.BandOf(name));
    edTop->setEnabled(enabling.Top);
    edHeight->setEnabled(enabling.Height);
    eRowCount->setEnabled(enabling.Rows);
    UpDown2->setEnabled(enabling.Rows);

    const GridPens pens = GridPensOf(*grid);
    printables::TZELineGridEx& preview = Preview();
    preview.SetTopPen(pens[kLineTop]);
    preview.SetLeftPen(pens[kLineLeft]);
    preview.SetRightPen(pens[kLineRight]);
    preview.SetBottomPen(pens[kLineBottom]);
    preview.SetHorPen(pens[kLineHor]);
    preview.SetVerPen(pens[kLineVer]);

    // A rule grid holds no more columns than it can rule. Its counts are typed as well; the other
    // grids' columns are lists of their own that follow the arrows one step at a time.
    const bool ruleGrid = dynamic_cast<const printables::TZELineGridEx*>(grid) != nullptr;
    // The range is set before the position, so that the count is measured against this grid's
    // limit and not that of the object loaded before.
    UpDown1->SetRange(1, ruleGrid ? printables::TZELineGridEx::kMaxColCount : kMaxGridCount);
    eColCount->setReadOnly(!ruleGrid);
    eRowCount->setReadOnly(!ruleGrid);
    UpDown1->SetPosition(grid->ColCount());
    UpDown2->SetPosition(grid->RowCount());
    // A grid of one column has no inner vertical line to set.
    SpVer->setEnabled(grid->ColCount() > 1);
    // The colour is taken even from a clear brush, so the colour dialog starts from it if the fill
    // is switched on.
    BrushColour = grid->Brush().color;
    const bool filled = grid->Brush().style != print::BrushStyle::Clear;
    // Qt does not uncheck the checked button of an exclusive pair. When an unfilled grid follows a
    // filled one, this call changes nothing and the next one moves the mark.
    rNuri2->setChecked(filled);
    rNuri1->setChecked(!filled);
    // toggled is not raised when the choice stays the same, so the colour button is set directly.
    btnColor->setEnabled(filled);
}

void TFrmILGrd::SpTopClick(GridLine line) {
    printables::TZELineGridEx& preview = Preview();
    const std::array<print::Pen, kGridLines> current = GridPensOf(preview);
    // Width and style come from the lists, while the colour is the one the line already has. The
    // current pens are therefore read before the new one is made.
    const print::Pen pen = GridLinePen(ListBox1->ItemIndex(), ListBox2->ItemIndex(), current[line].color);
    switch (line) {
        case kLineTop:
            preview.SetTopPen(pen);
            break;
        case kLineLeft:
            preview.SetLeftPen(pen);
            break;
        case kLineRight:
            preview.SetRightPen(pen);
            break;
        case kLineBottom:
            preview.SetBottomPen(pen);
            break;
        case kLineHor:
            preview.SetHorPen(pen);
            break;
        // The five cases above leave only the inner vertical line.
        default:
            preview.SetVerPen(pen);
            break;
    }
}

// Some widths allow no choice of style. The style then falls back to the first entry before its
// list is locked, so that SpTopClick, which reads the list even when it is disabled, does not pick
// up an earlier choice.
void TFrmILGrd::applyStyleRule() {
    const bool styles = GridStyleEnabled(ListBox1->ItemIndex());
    if (!styles) {
        ListBox2->SetItemIndex(0);
    }
    ListBox2->setEnabled(styles);
}

void TFrmILGrd::ListBox1Click() {
    applyStyleRule();
}

void TFrmILGrd::ListBox2Click() {
    applyStyleRule();
}

void TFrmILGrd::rNuri2Click() {
    btnColor->setEnabled(rNuri2->isChecked());
}

void TFrmILGrd::btnColorClick() {
    // A cancelled colour dialog gives no value and the present colour stays.
    if (const std::optional<print::Color> chosen = Form1.ExecuteColorDialog(BrushColour)) {
        BrushColour = *chosen;
    }
}

RuleGridEdits TFrmILGrd::GridEdits() const {
    RuleGridEdits edits;
    edits.Geometry = Geometry();
    edits.Pens = GridPensOf(Preview());
    edits.ColCount = UpDown1->Position();
    edits.RowCount = UpDown2->Position();
    edits.Filled = rNuri2->isChecked();
    // The colour goes along even when the fill is off; Filled carries that choice separately.
    edits.BrushColour = BrushColour;
    return edits;
}

void TFrmILGrd::ApplyEdits() {
    ApplyRuleGrid(Layout, State, ObjectName(), GridEdits());
}

}  // namespace layouteditor
