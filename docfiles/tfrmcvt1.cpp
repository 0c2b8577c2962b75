/*
 * Offers the estimate kinds as radio buttons, asks for a file name and writes the estimate in the
 * format that name calls for. The radio button's id is its index in kConvertKinds, and that index
 * selects the filter, the offered name and the default extension. After the save dialog the
 * extension of the returned path decides the writer, so a name typed with another kind's extension
 * overrides the radio button. The dialog is accepted only after writeEstimateAs has returned.
 */
#include "docfiles/tfrmcvt1.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "docfiles/olderfiles.h"
#include "platform/ui/messagebox.h"

namespace docfiles {

std::optional<std::string> runSaveDialog(QWidget* owner, const SaveRequest& request) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdString(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (!request.folder.empty()) {
        dialog.setDirectory(QString::fromStdString(request.folder));
    }
    dialog.selectFile(QString::fromStdString(request.fileName));
    // Cancelling and an accepted dialog with no selected file both give nullopt, so a caller has
    // one case to handle and first() below is never taken of an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first().toStdString();
}

void setUpFileDialogFrame(QDialog& dialog, const QString& caption) {
    dialog.setWindowTitle(caption);
    // A fixed dialog border: no resizing, no system buttons beyond closing.
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setModal(true);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(12);
    dialog.setFont(font);
}

TFrmCvt1::TFrmCvt1(ConvertSource source, QWidget* parent) : QDialog(parent), source_(std::move(source)) {
    setUpFileDialogFrame(*this, QStringLiteral("見積書変換"));

    RgFile1 = new QGroupBox(QStringLiteral("見積書の種類"), this);
    kinds_ = new QButtonGroup(this);
    auto* group = new QVBoxLayout(RgFile1);
    for (std::size_t k = 0; k < kConvertKinds.size(); ++k) {
        auto* rb = new QRadioButton(QString::fromUtf8(kConvertKinds[k].radioText.data(),
                                                      static_cast<int>(kConvertKinds[k].radioText.size())),
                                    RgFile1);
        // The id given here is the index into kConvertKinds, which selectedKind() hands back and
        // Button1Click() uses unchecked as a subscript; the two must stay equal.
        kinds_->addButton(rb, static_cast<int>(k));
        group->addWidget(rb);
    }
    selectKind(0);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(RgFile1);
    layout->addLayout(buttons);
    // The layout holds the window at its size hint, so the dialog fits the number of kinds without
    // a size written here.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, [this] {
        if (Button1Click()) {
            accept();
        }
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// checkedId() is -1 while no button is checked; that falls back to kind 0, so the result can be
// used as an index.
int TFrmCvt1::selectedKind() const {
    return kinds_->checkedId() < 0 ? 0 : kinds_->checkedId();
}

// A number without a button is ignored and the earlier choice stays.
void TFrmCvt1::selectKind(int kind) {
    if (QAbstractButton* b = kinds_->button(kind)) {
        b->setChecked(true);
    }
}

// Only the kOldFormatKind writer is asked about; other writers pass at once, as does an estimate
// for which OldFormatLeftOut lists nothing.
bool TFrmCvt1::leavingOutAccepted(int writer) const {
    if (writer != kOldFormatKind) {
        return true;
    }
    const std::vector<std::string> lost = OldFormatLeftOut(source_.tables, source_.key);
    if (lost.empty()) {
        return true;
    }
    std::string text =
        std::string(kConvertKinds[kOldFormatKind].filterName) + " の形式には次の内容を保存できません。\r\n";
    for (const std::string& line : lost) {
        text += "\r\n・" + line;
    }
    text += "\r\n\r\nこれらを除いて変換しますか？";
    return ui::messageBox(text, ui::MessageKind::Confirmation, ui::Buttons::OkCancel) == ui::Answer::Ok;
}

bool TFrmCvt1::Button1Click() {
    const int kind = selectedKind();
    // The adapted name is stored back, so a later press of OK starts from the name offered last,
    // even after a cancel.
    SaveDialog1FileName = offeredFileName(kind, SaveDialog1FileName);
    // The table's extension includes its dot and substr(1) drops it for the dialog: ".mi5" is
    // passed as "mi5". An empty extension in the table would throw here.
    const std::string_view ext = kConvertKinds[static_cast<std::size_t>(kind)].extension;
    const std::optional<std::string> chosen = SaveDialog1(
        this, {convertFilter(kind), SaveDialog1FileName, std::string(ext.substr(1)), SaveDialog1Folder});
    if (!chosen) {
        return false;
    }
    const std::string path = withDefaultExtension(kind, *chosen);
    const std::optional<int> writer = writerKindOf(path);
    if (!writer) {
        ui::messageBox(kNoKindMessage, ui::MessageKind::Warning);
        return false;
    }
    // The question follows the writer found from the path, not the radio button, and comes before
    // anything is written.
    if (!leavingOutAccepted(*writer)) {
        return false;
    }
    writeEstimateAs(*writer, path, source_);
    return true;
}

}  // namespace docfiles
