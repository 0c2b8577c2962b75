/*
 * Edits a take-off grid, whose columns come in pairs of a quantity and a multiplier, on top of the
 * general grid dialog. Loading shows the first column's settings for the whole grid and the widths
 * of the first pair. While the user edits, the pair widths, the column count and the total width
 * are kept in step: changing a pair width or the count recomputes the total, and changing the
 * total rescales the pair. OK first settles what happens to a linked header grid, then ApplyEdits
 * writes the grid and builds, updates, deletes or unlinks the header.
 */
#include "layouteditor/tfrmihgrd.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "layouteditor/tform1.h"
#include "platform/text/format.h"

namespace layouteditor {

// Builds the widgets and their key filters; loading, storing and the links between fields are left
// to the dialog that holds the panel.
HiroiColumnPanel::HiroiColumnPanel(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("HiroiColumnPanel"));
    auto* main = new QVBoxLayout(this);
    LinkGroup = new QGroupBox(QStringLiteral("ﾘﾝｸ　ｸﾞﾘｯﾄﾞ"), this);
    auto* link = new QHBoxLayout(LinkGroup);
    CkHeader = new QCheckBox(QStringLiteral("明細ﾍｯﾀﾞ"), LinkGroup);
    CkHeader->setObjectName(QStringLiteral("CkHeader"));
    link->addWidget(CkHeader);
    main->addWidget(LinkGroup);

    auto* row = new QHBoxLayout;
    rAlign = new RadioGroup(QStringLiteral("位置合せ（横）"), {"左寄せ", "右寄せ", "中揃え"}, this);
    rAlign->setObjectName(QStringLiteral("rAlign"));
    rLayout = new RadioGroup(QStringLiteral("位置合せ（縦）"), {"上", "中", "下"}, this);
    rLayout->setObjectName(QStringLiteral("rLayout"));
    MojiGroup = new QGroupBox(QStringLiteral("文字の設定"), this);
    auto* moji = new QVBoxLayout(MojiGroup);
    cYen = new QCheckBox(QStringLiteral("￥ﾏｰｸ"), MojiGroup);
    cYen->setObjectName(QStringLiteral("cYen"));
    cKanma = new QCheckBox(QStringLiteral("３桁区切り"), MojiGroup);
    cKanma->setObjectName(QStringLiteral("cKanma"));
    moji->addWidget(cYen);
    moji->addWidget(cKanma);
    row->addWidget(rAlign);
    row->addWidget(rLayout);
    row->addWidget(MojiGroup);
    main->addLayout(row);

    Font = new FontGroup(this);
    main->addWidget(Font);

    auto* widths = new QGroupBox(QStringLiteral("幅(mm)"), this);
    auto* grid = new QGridLayout(widths);
    EdHaba1 = new QLineEdit(widths);
    EdHaba1->setObjectName(QStringLiteral("EdHaba1"));
    EdHaba2 = new QLineEdit(widths);
    EdHaba2->setObjectName(QStringLiteral("EdHaba2"));
    InstallLengthKeyFilter(EdHaba1);
    InstallLengthKeyFilter(EdHaba2);
    grid->addWidget(new QLabel(QStringLiteral("数量"), widths), 0, 0);
    grid->addWidget(EdHaba1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("倍数"), widths), 1, 0);
    grid->addWidget(EdHaba2, 1, 1);
    main->addWidget(widths);
    main->addStretch(1);
}

TFrmIHGrd::TFrmIHGrd(TForm1& form) : TFrmILGrd(form) {
    setObjectName(QStringLiteral("FrmIHGrd"));
    Columns = new HiroiColumnPanel(this);
    BodyRow->addWidget(Columns);
    CkHeader = Columns->CkHeader;
    rAlign = Columns->rAlign;
    rLayout = Columns->rLayout;
    cYen = Columns->cYen;
    cKanma = Columns->cKanma;
    CbFName = Columns->Font->CbFName;
    CbFSize = Columns->Font->CbFSize;
    CbFStyle = Columns->Font->CbFStyle;
    eSpace = Columns->Font->eSpace;
    btColor = Columns->Font->btColor;
    EdHaba1 = Columns->EdHaba1;
    EdHaba2 = Columns->EdHaba2;
    // 色... sets the columns' font colour; the fill keeps 色設定....
    disconnect(btColor, &QPushButton::clicked, Columns->Font, nullptr);
    connect(btColor, &QPushButton::clicked, this, &TFrmIHGrd::btColorClick);
    connect(UpDown1, &UpDown::Clicked, this, &TFrmIHGrd::UpDown1Click);
    // Drops the base dialog's connection so that one press does not run two OK handlers. It must
    // stay ahead of the connect below, which it would otherwise remove as well.
    disconnect(Button1, &QPushButton::clicked, this, nullptr);
    connect(Button1, &QPushButton::clicked, this, &TFrmIHGrd::Button1Click);
    // The dialog watches these edits for loss of focus. On the pair widths it works beside the
    // length key filter, which handles key presses.
    edWidth->installEventFilter(this);
    EdHaba1->installEventFilter(this);
    EdHaba2->installEventFilter(this);
}

print::Color TFrmIHGrd::FontColour() const {
    return Columns->Font->Color();
}

void TFrmIHGrd::LoadObject() {
    TFrmILGrd::LoadObject();
    const std::string name = ObjectName();
    const auto* grid = Layout.Find<printables::TZEHiroiGrid>(name);
    if (grid == nullptr) {
        return;
    }
    const int band = Layout.BandOf(name);
    // Pairs only: the count moves by two from two.
    UpDown1->SetRange(2, kMaxGridCount);
    UpDown1->SetPosition(grid->ColCount());
    const bool headerBand = band == kHeaderBand || band == kTitleBand;
    // On the header bands the dialog has no room for the columns' settings.
    Columns->setVisible(!headerBand);
    if (headerBand) {
        eRowCount->setEnabled(false);
        UpDown2->setEnabled(false);
        // A linked header grid must not change its column count on its own, so the count is locked
        // here.
        if (grid->LinkNo != 0) {
            eColCount->setEnabled(false);
            UpDown1->setEnabled(false);
        }
    }
    CkHeader->setChecked(!grid->LinkObject.empty() || grid->LinkNo != 0);
    CkHeader->setEnabled(band == kDetailBand);

    // Column 0 speaks for all columns. If it has no font of its own, the layout's default is
    // shown.
    const print::Font* font = grid->GetColFont(0);
    Columns->Font->Load(font != nullptr ? *font : Layout.DefaultFont, grid->GetColSpace(0));
    rAlign->SetItemIndex(grid->GetColAlign(0));
    rLayout->SetItemIndex(grid->GetColLayout(0));
    cYen->setChecked(grid->GetColYen(0));
    cKanma->setChecked(grid->GetColKanma(0));
    // The widths are kept as numbers too, as a fallback for when an edit holds text that does not
    // parse.
    width0_ = static_cast<double>(grid->GetColWidth(0));
    width1_ = static_cast<double>(grid->GetColWidth(1));
    EdHaba1->setText(QString::fromStdString(MillimetreText(width0_)));
    EdHaba2->setText(QString::fromStdString(MillimetreText(width1_)));
    // Remembers the total as text so that edWidthExit can tell a real edit from the focus merely
    // passing through.
    shownTotal_ = edWidth->text();
}

// Unreadable text counts as the width loaded at the start, without a message, so the running total
// can still be shown.
double TFrmIHGrd::typedWidth(const QLineEdit* edit, double fallback) const {
    return text::parseFloat(edit->text().toStdString()).value_or(fallback);
}

void TFrmIHGrd::showTotal(double total) {
    shownTotal_ = QString::fromStdString(MillimetreText(total));
    edWidth->setText(shownTotal_);
}

void TFrmIHGrd::UpDown1Click(bool up) {
    // The arrow moved the count by one; a pair is two.
    const int count = UpDown1->Position() + (up ? 1 : -1);
    // Steps once more in the same direction and rounds down to an even count. From 4, up gives 5,
    // then 6; down gives 3, then 2. At the lower end 2 gives 1, which rounds to 0 and is raised to
    // 2.
    UpDown1->SetPosition(std::max(count / 2 * 2, 2));
    showTotal(TakeOffTotal(typedWidth(EdHaba1, width0_), typedWidth(EdHaba2, width1_),
                           UpDown1->Position() / 2 * 2));
}

// Serves both pair widths, since either one changes the total.
void TFrmIHGrd::EdHaba1Exit() {
    showTotal(TakeOffTotal(typedWidth(EdHaba1, width0_), typedWidth(EdHaba2, width1_), UpDown1->Position()));
}

void TFrmIHGrd::edWidthExit() {
    // Skips an unchanged total; rescaling from its rounded text could shift the pair widths each
    // time the focus leaves.
    if (edWidth->text() == shownTotal_) {
        return;
    }
    const std::optional<double> total = text::parseFloat(edWidth->text().toStdString());
    // A total that is unreadable, zero or negative cannot be spread over the pair, so the last
    // good text comes back.
    if (!total || *total <= 0.0) {
        edWidth->setText(shownTotal_);
        return;
    }
    const auto [first, second] = ScalePairWidths(*total, typedWidth(EdHaba1, width0_),
                                                 typedWidth(EdHaba2, width1_), UpDown1->Position());
    EdHaba1->setText(QString::fromStdString(MillimetreText(first)));
    EdHaba2->setText(QString::fromStdString(MillimetreText(second)));
    // The typed total becomes the new reference, so leaving the field again does not scale the
    // pair a second time.
    shownTotal_ = edWidth->text();
}

void TFrmIHGrd::btColorClick() {
    if (const std::optional<print::Color> chosen = Form1.ExecuteColorDialog(Columns->Font->Color())) {
        Columns->Font->SetColor(*chosen);
    }
}

bool TFrmIHGrd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == edWidth) {
            edWidthExit();
        } else if (watched == EdHaba1 || watched == EdHaba2) {
            EdHaba1Exit();
        }
    }
    // The event still goes to the base class, so its own handling is kept.
    return TFrmILGrd::eventFilter(watched, event);
}

void TFrmIHGrd::Button1Click() {
    // Clears the answer of an earlier press, which ApplyEdits would otherwise act on.
    linkAnswer_.reset();
    const auto* grid = Layout.Find<printables::TZEHiroiGrid>(ObjectName());
    // The question is put when OK would break an existing link: a detail-band grid that has a link
    // number and whose header box is now unticked.
    if (grid != nullptr && Layout.BandOf(ObjectName()) == kDetailBand && !CkHeader->isChecked() &&
        grid->LinkNo != 0) {
        try {
            // Tests the geometry ahead of the question, so the user is not asked about the header
            // for edits that will be refused. In that case the base handler runs with no answer
            // set.
            CheckGeometryEdits(Geometry());
        } catch (const LayoutEditError&) {
            TForm5::Button1Click();
            return;
        }
        TFrDlg1 dialog(this);
        dialog.exec();
        // Returns before anything is applied, leaving the dialog open with its edits.
        if (dialog.Result() == TFrDlg1::Cancel) {
            return;
        }
        linkAnswer_ = dialog.Result();
    }
    TForm5::Button1Click();
}

void TFrmIHGrd::ApplyEdits() {
    // Enter can press OK while the edit keeps the focus, so no focus-out event has spread the
    // typed total over the pair yet.
    if (edWidth->hasFocus()) {
        edWidthExit();
    }
    const std::string name = ObjectName();
    TakeOffGridEdits edits;
    edits.Grid = GridEdits();
    Columns->Font->Store(edits.Columns);
    edits.Columns.Align = static_cast<std::uint8_t>(std::max(rAlign->ItemIndex(), 0));
    edits.Columns.Layout = static_cast<std::uint8_t>(std::max(rLayout->ItemIndex(), 0));
    edits.Columns.Yen = cYen->isChecked();
    edits.Columns.Kanma = cKanma->isChecked();
    edits.Width1 = EdHaba1->text().toStdString();
    edits.Width2 = EdHaba2->text().toStdString();
    ApplyTakeOffGrid(Layout, State, name, edits);

    auto* grid = Layout.Find<printables::TZEHiroiGrid>(name);
    // Off the detail band a take-off grid takes no header here, and a link read from a file stays.
    if (grid == nullptr || Layout.BandOf(name) != kDetailBand) {
        return;
    }
    if (CkHeader->isChecked()) {
        // A changed component count shows that a header was created rather than reused, and then
        // the form has to show the new object.
        const std::size_t before = Layout.ComponentCount();
        if (!BuildTakeOffHeader(Layout, State, Form1.Bands(), name, Form1.Panel2->width())) {
            State.Selection = {name};
            return;
        }
        if (Layout.ComponentCount() != before) {
            Form1.ShowLayoutObjects();
        }
        // Comes after the build, when a header is there to be brought into line with the grid.
        SyncHeaderAfterDialog(Layout, State, Form1.Bands(), name);
    } else if (grid->LinkNo != 0 && linkAnswer_) {
        // Without an answer the link is left alone, even though the box is unticked.
        if (*linkAnswer_ == TFrDlg1::Delete) {
            if (const std::optional<std::string> header = DetachHeader(Layout, name)) {
                // Its link number is 0 already: the deletion asks nothing.
                State.Selection = {*header};
                // DeleteSelection works on the current selection, which is why the header is
                // selected first and the grid is selected again afterwards.
                Form1.DeleteSelection();
            }
        } else {
            UnlinkHeader(Layout, name);
        }
        State.Selection = {name};
    }
    State.LayoutModified = true;
}

}  // namespace layouteditor
