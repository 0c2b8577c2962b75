/*
 * Builds the object dialog and the two small controls it shares with its descendants: a number
 * stepper and a list of pen widths or styles. An object's name travels from the editor state's
 * selection to the layout, and its geometry is shown as text in four edits. Nothing reaches the
 * object until OK, when the texts are checked as a whole and then applied. Construction only makes
 * the controls; FormCreate must follow to fill them, because it calls the virtual LoadObject that
 * descendants override.
 */
#include "layouteditor/tform5.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "core/ui/entrybox.h"
#include "layouteditor/tform1.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"

namespace layouteditor {

namespace {

// Item data of a line list: the pen width of a line item (-1 a text item) and its Qt pen style.
constexpr int kLineWidthRole = Qt::UserRole;
constexpr int kLineStyleRole = Qt::UserRole + 1;

// Paints both sorts of list item, telling them apart by the item's width role alone, so each item
// needs that role set: a missing one reads as 0 and would draw a line.
class LineItemDelegate final : public QStyledItemDelegate {
public:
    LineItemDelegate(LineListBox::Kind kind, QObject* parent) : QStyledItemDelegate(parent), kind_(kind) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool enabled = (option.state & QStyle::State_Enabled) != 0;
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& pal = option.palette;
        QColor back = enabled ? pal.color(QPalette::Base) : pal.color(QPalette::Button);
        QColor fore = enabled ? pal.color(QPalette::Text) : pal.color(QPalette::Disabled, QPalette::Text);
        const bool widths = kind_ != LineListBox::Kind::Styles;
        // A disabled list shows no selection. Width lists swap the two colours, while the style
        // list takes the highlight pair from the palette.
        if (selected && enabled) {
            if (widths) {
                std::swap(back, fore);
            } else {
                back = pal.color(QPalette::Highlight);
                fore = pal.color(QPalette::HighlightedText);
            }
        }
        // The painter is shared with the items painted next, so the pen set below must not outlive
        // this call.
        painter->save();
        painter->fillRect(option.rect, back);
        const int width = index.data(kLineWidthRole).toInt();
        if (width < 0) {
            painter->setPen(fore);
            painter->drawText(option.rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
        } else {
            // Width 0 would give Qt's cosmetic pen, so the width is raised to at least 1. Flat
            // caps keep thick lines from running past the 4 px margins.
            QPen pen(fore, std::max(width, 1), static_cast<Qt::PenStyle>(index.data(kLineStyleRole).toInt()));
            pen.setCapStyle(Qt::FlatCap);
            painter->setPen(pen);
            // An item 16 px high with its top at 32 gets its line at y = 40.
            const int y = option.rect.top() + option.rect.height() / 2;
            painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Line items have no text to give them height, so a floor of 16 px leaves room for the
        // pen.
        size.setHeight(std::max(size.height(), 16));
        return size;
    }

private:
    LineListBox::Kind kind_;
};

// Passing the list to the item's constructor appends the item and hands its ownership to the list,
// so the order of calls is the order of rows.
QListWidgetItem* lineItem(QListWidget* list, const QString& text, int width, Qt::PenStyle style) {
    auto* item = new QListWidgetItem(text, list);
    item->setData(kLineWidthRole, width);
    item->setData(kLineStyleRole, static_cast<int>(style));
    return item;
}

QLineEdit* lengthEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(70);
    return edit;
}

}  // namespace

// The edit is only watched, not owned or changed here: its text stays as it is until the first
// step or SetPosition. It must not be null.
UpDown::UpDown(QLineEdit* associate, int min, int max, QWidget* parent)
    : QWidget(parent), associate_(associate), min_(min), max_(max) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    UpButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    UpButton->setFixedSize(16, 11);
    UpButton->setAutoRepeat(true);
    DownButton = new QToolButton(this);
    DownButton->setArrowType(Qt::DownArrow);
    DownButton->setFixedSize(16, 11);
    DownButton->setAutoRepeat(true);
    column->addWidget(UpButton);
    column->addWidget(DownButton);
    connect(UpButton, &QToolButton::clicked, this, [this] { Click(true); });
    connect(DownButton, &QToolButton::clicked, this, [this] { Click(false); });
    associate_->installEventFilter(this);
}

// Returning true keeps the arrow key from the edit itself. While this control is disabled, the
// keys pass on to the edit as usual.
bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Click(key == Qt::Key_Up);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The number is parsed from the text at each call, so typed input counts at once. With a range of
// 1 to 10, "25" gives 10, and a text that does not parse gives 1.
int UpDown::Position() const {
    const std::optional<int> value = text::parseInt(associate_->text().toStdString());
    return value ? std::clamp(*value, min_, max_) : min_;
}

void UpDown::SetPosition(int position) {
    associate_->setText(QString::number(std::clamp(position, min_, max_)));
}

// A maximum below the minimum is raised to it, so (5, 2) becomes 5 to 5; std::clamp needs that
// order. The edit's text is left alone until the next step.
void UpDown::SetRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
}

// The signal is sent only when the clamped number moves. With a range of 1 to 10, "10" stepped up
// stays and sends nothing; "99" stepped up is rewritten as "10", also without a signal, since it
// already counted as 10.
void UpDown::Click(bool up) {
    const int before = Position();
    SetPosition(before + (up ? 1 : -1));
    if (Position() != before) {
        emit Clicked(up);
    }
}

LineListBox::LineListBox(Kind kind, QWidget* parent) : QListWidget(parent), kind_(kind) {
    setItemDelegate(new LineItemDelegate(kind, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    switch (kind) {
        // The grid list falls through to the shape list's items, so its rows are shifted by one:
        // pen width 1 is row 2 here but row 1 in the shape list. Code that turns a row into a
        // width must allow for this.
        case Kind::GridWidths:
            lineItem(this, QStringLiteral("なし"), -1, Qt::SolidLine);
            [[fallthrough]];
        case Kind::ShapeWidths:
            lineItem(this, QStringLiteral("細線"), -1, Qt::SolidLine);
            for (int w = 1; w <= 3; ++w) {
                lineItem(this, QString(), w, Qt::SolidLine);
            }
            break;
        case Kind::Styles:
            for (Qt::PenStyle s :
                 {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine}) {
                lineItem(this, QString(), 1, s);
            }
            break;
    }
    // Every item shows without a scroll bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row 0 stands for all rows, so the delegate and the items must be in place first. Five rows
    // of 16 px with a 1 px frame make 82 px.
    setFixedHeight(count() * sizeHintForRow(0) + 2 * frameWidth());
    setMaximumWidth(110);
}

// The delegate picks its colours by the enabled state, so a change of that state repaints every
// visible item.
void LineListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        viewport()->update();
    }
}

TForm5::TForm5(TForm1& form) : QDialog(&form), Form1(form), Layout(form.Layout), State(form.State) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ情報"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    BodyRow = new QHBoxLayout;
    outer->addLayout(BodyRow);
    CommonColumn = new QVBoxLayout;
    BodyRow->addLayout(CommonColumn);

    auto* kindRow = new QGridLayout;
    LbKindCaption = new QLabel(QStringLiteral("ｵﾌﾞｼﾞｪｸﾄの種類"));
    LbKind = new QLabel;
    LbKind->setObjectName(QStringLiteral("LbKind"));
    cNo1 = new QComboBox;
    cNo1->setObjectName(QStringLiteral("cNo1"));
    kindRow->addWidget(LbKindCaption, 0, 0);
    kindRow->addWidget(LbKind, 0, 1);
    kindRow->addWidget(new QLabel(QStringLiteral("No.")), 1, 0);
    kindRow->addWidget(cNo1, 1, 1);
    CommonColumn->addLayout(kindRow);

    auto* place = new QGroupBox(QStringLiteral("位置 (mm)"));
    auto* placeGrid = new QGridLayout(place);
    edTop = lengthEdit("edTop");
    edLeft = lengthEdit("edLeft");
    placeGrid->addWidget(new QLabel(QStringLiteral("上")), 0, 0);
    placeGrid->addWidget(edTop, 0, 1);
    placeGrid->addWidget(new QLabel(QStringLiteral("左")), 1, 0);
    placeGrid->addWidget(edLeft, 1, 1);
    CommonColumn->addWidget(place);

    auto* size = new QGroupBox(QStringLiteral("大きさ (mm)"));
    auto* sizeGrid = new QGridLayout(size);
    edWidth = lengthEdit("edWidth");
    edHeight = lengthEdit("edHeight");
    sizeGrid->addWidget(new QLabel(QStringLiteral("幅")), 0, 0);
    sizeGrid->addWidget(edWidth, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("高さ")), 1, 0);
    sizeGrid->addWidget(edHeight, 1, 1);
    CommonColumn->addWidget(size);
    CommonColumn->addStretch(1);

    ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"));
    Button1->setObjectName(QStringLiteral("Button1"));
    // Return pressed in one of the edits triggers OK.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ButtonRow->addWidget(Button1);
    ButtonRow->addWidget(Button2);
    outer->addLayout(ButtonRow);

    for (QLineEdit* edit : {edTop, edLeft, edWidth, edHeight}) {
        edit->installEventFilter(this);
    }
    // Filling the list in FormCreate also changes the index; loading_ keeps that from being taken
    // for the user's choice.
    connect(cNo1, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) {
            cNo1Change();
        }
    });
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::reject);
}

// The object is looked up by name at each call and no pointer is kept, so a new first selection
// takes effect at once. Callers must allow for null.
printables::DesignObject* TForm5::Object() const {
    return State.Selection.empty() ? nullptr : Layout.Find(State.Selection.front());
}

std::string TForm5::ObjectName() const {
    return State.Selection.empty() ? std::string() : State.Selection.front();
}

GeometryEdits TForm5::Geometry() const {
    return {edTop->text().toStdString(), edLeft->text().toStdString(), edWidth->text().toStdString(),
            edHeight->text().toStdString()};
}

void TForm5::SetKindCaption(const QString& kind) {
    LbKind->setText(kind);
}

// Without an object the edits keep their present text.
void TForm5::ShowGeometry() {
    if (const printables::DesignObject* object = Object()) {
        const GeometryEdits shown = GeometryEditsOf(*object);
        edTop->setText(QString::fromStdString(shown.Top));
        edLeft->setText(QString::fromStdString(shown.Left));
        edHeight->setText(QString::fromStdString(shown.Height));
        edWidth->setText(QString::fromStdString(shown.Width));
    }
}

// Fills the number list with the objects of the same kind on the current layout, then picks the
// shown object's own number. Without an object it returns early and LoadObject is not called.
void TForm5::FormCreate() {
    if (Object() == nullptr) {
        return;
    }
    ShowGeometry();
    const std::string name = ObjectName();
    loading_ = true;
    cNo1->clear();
    for (const std::string& number : SameKindNumbers(Layout, State.CurrentLayout, name)) {
        cNo1->addItem(QString::fromStdString(number));
    }
    // A name is four characters of kind, the layout number and the object's number: "Abcd112" on
    // layout 1 yields "12". The cut at 5 counts the layout number as one digit and needs a name of
    // at least five characters.
    cNo1->setCurrentIndex(cNo1->findText(QString::fromStdString(name.substr(5))));
    loading_ = false;
    LoadObject();
}

// Rebuilds the full name from the current kind, the layout number and the chosen number. An
// unchanged or unknown name leaves the selection as it was. Texts typed for the previous object
// are not applied; the new object's values replace them.
void TForm5::cNo1Change() {
    const std::string current = ObjectName();
    if (current.size() < 5 || cNo1->currentIndex() < 0) {
        return;
    }
    const std::string name =
        current.substr(0, 4) + std::to_string(State.CurrentLayout) + cNo1->currentText().toStdString();
    if (name == current || !Layout.Exists(name)) {
        return;
    }
    // The first call must come while the selection still names the old object, the second once it
    // names the new one.
    Form1.DrawHandles(false);
    State.Selection.front() = name;
    Form1.DrawHandles(true);
    ShowGeometry();
    LoadObject();
}

// Both checks come before the object is touched, so a throw from either leaves it unchanged.
void TForm5::ApplyEdits() {
    if (printables::DesignObject* object = Object()) {
        const Millimetres mm = CheckGeometryEdits(Geometry());
        CheckPlaceOnPage(Layout, ObjectName(), mm);
        ApplyObjectGeometry(State, *object, mm);
    }
}

QLineEdit* TForm5::EditOf(EditField field) const {
    switch (field) {
        case EditField::Top:
            return edTop;
        case EditField::Left:
            return edLeft;
        case EditField::Width:
            return edWidth;
        case EditField::Height:
            return edHeight;
        default:
            return nullptr;
    }
}

// EditFieldError must be caught before the more general LayoutEditError, or the refused edit would
// not be found through EditOf. Either refusal returns before accept, which keeps the dialog open.
void TForm5::Button1Click() {
    try {
        ApplyEdits();
    } catch (const EditFieldError& e) {
        core::RefuseEntry(EditOf(e.Field), e.what(), ui::MessageKind::Error);
        return;
    } catch (const LayoutEditError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return;
    }
    accept();
}

void TForm5::Button2Click() {
    State.UndoKind = kUndoNone;
}

// Escape and closing the window also arrive here, not just the cancel button, so dropping the undo
// here covers each of these ways out. Descendants join in by overriding Button2Click.
void TForm5::reject() {
    Button2Click();
    QDialog::reject();
}

// Judges only the first typed character, not the text already there: a second "." passes, and a
// minus sign is refused. Whether the whole text is a usable number is decided in ApplyEdits.
bool TForm5::edTopKeyPress(const QString& typed) {
    // Keys that type nothing or a control character (moves, backspace, return, escape, delete)
    // are the edit's own business.
    if (typed.isEmpty() || !typed[0].isPrint()) {
        return true;
    }
    const QChar c = typed[0];
    if ((c >= u'0' && c <= u'9') || c == u'.') {
        return true;
    }
    QApplication::beep();
    return false;
}

// Returning true swallows the refused key before the edit sees it; everything else goes on to
// QDialog.
bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == edTop || watched == edLeft || watched == edWidth || watched == edHeight) &&
        !edTopKeyPress(static_cast<QKeyEvent*>(event)->text())) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace layouteditor
