/*
 * Runs the dialog that exports an estimate to a spreadsheet file. ExcelExportOptions carries the
 * settings between the controls, the settings file and the writer: options() reads the controls
 * and setOptions() fills them. The constructor shows defaults, and FormCreate then loads the saved
 * values. OK checks that the chosen layout has a writer, asks the host for a file name, saves the
 * settings and runs the writer through WriteByLayout. The dialog is accepted when that returns
 * true, while Cancel leaves without saving.
 */
#include "export/tfrexpexl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "core/settingsregistry.h"
#include "export/estimateexport.h"
#include "platform/text/cp932.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"

namespace exports {

using ui::qs;

namespace {

// Typed input of at most `maxBytes` CP932 bytes and only of characters with a CP932 form; a text
// set by the program (one read from the settings file) is taken as it stands.
class SjisValidator : public QValidator {
public:
    SjisValidator(std::size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

    State validate(QString& input, int& /*pos*/) const override {
        const std::string utf8 = input.toStdString();
        // Answering Invalid and not Intermediate makes QLineEdit refuse the keystroke at once. The
        // limit counts bytes, not characters: with 4 bytes, two kanji fit and a third is refused.
        return text::sjisWidth(utf8) <= maxBytes_ && !text::firstUnencodable(utf8) ? Acceptable : Invalid;
    }

private:
    std::size_t maxBytes_;
};

QLineEdit* byteLimitedEdit(QWidget* parent, const char* name, std::size_t maxBytes) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // setValidator does not take ownership, so the edit is made the validator's parent and deletes
    // it.
    edit->setValidator(new SjisValidator(maxBytes, edit));
    return edit;
}

// Ties the hourglass to the life of the object a writer holds: it comes with the object and goes
// with it.
struct ExcelHourGlass : BusyCursor {
    ui::HourGlass glass;
};

std::string withExtension(const std::string& path, std::string_view extension) {
    // `extension` is given without its dot. "report" gets it added, while "report.old" stays as it
    // is. A dot in a folder name does not count, since only the last path component is looked at.
    const std::filesystem::path p(path);
    return p.has_extension() ? path : path + "." + std::string(extension);
}

}  // namespace

// The host is kept by reference and must outlive the dialog. The widgets belong to their Qt
// parents, so the member pointers are never deleted by hand.
TFrExpExl::TFrExpExl(ExcelExportHost& host, QWidget* owner) : QDialog(owner), host_(host) {
    setObjectName("FrExpExl");
    setWindowTitle("エクセルファイル出力");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* main = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox("出力設定", this);
    GroupBox1->setObjectName("GroupBox1");
    auto* g1 = new QHBoxLayout(GroupBox1);
    Label2 = new QLabel("種類", GroupBox1);
    Label2->setObjectName("Label2");
    CbPaper = new QComboBox(GroupBox1);
    CbPaper->setObjectName("CbPaper");
    // The items must follow the table's order, because the combo index is used directly as an
    // index into kExcelLayouts.
    for (const ExcelLayout& layout : kExcelLayouts) {
        CbPaper->addItem(qs(layout.caption));
    }
    CbPaper->setCurrentIndex(0);
    g1->addWidget(Label2);
    g1->addWidget(CbPaper, 1);
    main->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox("オプション", this);
    GroupBox2->setObjectName("GroupBox2");
    auto* g2 = new QVBoxLayout(GroupBox2);
    // Boxes are added to the layout as they are made, so the order of the calls below is the order
    // on screen.
    const auto check = [this, g2](const char* name, const char* caption, bool on) {
        auto* box = new QCheckBox(caption, GroupBox2);
        box->setObjectName(name);
        box->setChecked(on);
        g2->addWidget(box);
        return box;
    };
    CbKeisen = check("CbKeisen", "罫線を付ける", true);
    CbPageBreak = check("CbPageBreak", "改ページ", true);
    CbSheet = check("CbSheet", "工事項目をシート別に出力", false);
    CbSiki = check("CbSiki", "数量、単位が「１式」の時単価を空白に", false);
    CbSpeed1 = check("CbSpeed1", "処理速度優先", false);
    main->addWidget(GroupBox2);

    GroupBox3 = new QGroupBox("表題設定（２ページ以降）", this);
    GroupBox3->setObjectName("GroupBox3");
    auto* g3 = new QHBoxLayout(GroupBox3);
    CbHyodai = new QComboBox(GroupBox3);
    CbHyodai->setObjectName("CbHyodai");
    // The position is the mode number kept in the options, and CbHyodaiChange takes position 0 as
    // the typed title. Reordering the items would change what a stored number means.
    CbHyodai->addItems({"表題文字入力", "１ページと同じ", "明細設定"});
    CbHyodai->setCurrentIndex(2);
    LbHyodai = new QLabel("表題文字", GroupBox3);
    LbHyodai->setObjectName("LbHyodai");
    LbHyodai->setEnabled(false);
    EdHyodai = byteLimitedEdit(GroupBox3, "EdHyodai", kHyodaiBytes);
    EdHyodai->setEnabled(false);
    g3->addWidget(CbHyodai);
    g3->addWidget(LbHyodai);
    g3->addWidget(EdHyodai, 1);
    main->addWidget(GroupBox3);

    GroupBox4 = new QGroupBox("見積文字設定", this);
    GroupBox4->setObjectName("GroupBox4");
    auto* g4 = new QGridLayout(GroupBox4);
    Label1 = new QLabel("1.", GroupBox4);
    Label1->setObjectName("Label1");
    Label3 = new QLabel("2.", GroupBox4);
    Label3->setObjectName("Label3");
    Label4 = new QLabel("3.", GroupBox4);
    Label4->setObjectName("Label4");
    EdMMoji1 = byteLimitedEdit(GroupBox4, "EdMMoji1", kMMojiBytes);
    EdMMoji2 = byteLimitedEdit(GroupBox4, "EdMMoji2", kMMojiBytes);
    EdMMoji3 = byteLimitedEdit(GroupBox4, "EdMMoji3", kMMojiBytes);
    EdMMoji1->setMinimumWidth(380);
    int row = 0;
    for (auto [label, edit] :
         {std::pair{Label1, EdMMoji1}, std::pair{Label3, EdMMoji2}, std::pair{Label4, EdMMoji3}}) {
        g4->addWidget(label, row, 0);
        g4->addWidget(edit, row, 1);
        ++row;
    }
    main->addWidget(GroupBox4);

    GroupBox10 = new QGroupBox("次葉、前葉、合計欄の文字設定", this);
    GroupBox10->setObjectName("GroupBox10");
    auto* g10 = new QGridLayout(GroupBox10);
    Label5 = new QLabel("次葉文字", GroupBox10);
    Label5->setObjectName("Label5");
    Label6 = new QLabel("合計文字", GroupBox10);
    Label6->setObjectName("Label6");
    Label7 = new QLabel("前葉文字", GroupBox10);
    Label7->setObjectName("Label7");
    EdJiyo = byteLimitedEdit(GroupBox10, "EdJiyo", kFootTextBytes);
    EdKei = byteLimitedEdit(GroupBox10, "EdKei", kFootTextBytes);
    EdZenyo = byteLimitedEdit(GroupBox10, "EdZenyo", kFootTextBytes);
    Label8 = new QLabel("（空白の場合は前葉欄は使用しません。）", GroupBox10);
    Label8->setObjectName("Label8");
    row = 0;
    for (auto [label, edit] :
         {std::pair{Label5, EdJiyo}, std::pair{Label6, EdKei}, std::pair{Label7, EdZenyo}}) {
        g10->addWidget(label, row, 0);
        g10->addWidget(edit, row, 1);
        ++row;
    }
    // After three pairs `row` is 3, which puts the note under the last edit.
    g10->addWidget(Label8, row, 1);
    main->addWidget(GroupBox10);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtOk = new QPushButton("OK", this);
    BtOk->setObjectName("BtOk");
    BtOk->setDefault(true);
    BtCancel = new QPushButton("ｷｬﾝｾﾙ", this);
    BtCancel->setObjectName("BtCancel");
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    main->addLayout(buttons);
    // Holds the window at the layout's size hint, so the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Overwrites the control states set above with the defaults of ExcelExportOptions, so a start
    // value has to be changed there. It runs before the connects, so no handler of this dialog
    // reacts.
    setOptions(ExcelExportOptions{});
    connect(BtOk, &QPushButton::clicked, this, &TFrExpExl::BtOkClick);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CbHyodai, &QComboBox::currentIndexChanged, this, &TFrExpExl::CbHyodaiChange);
}

// The constructor does not call this. Until it has run, the controls show defaults and FHinUBFlg
// has not been read from the registry settings.
void TFrExpExl::FormCreate() {
    LoadSettings();
    FHinUBFlg = core::SettingsRegistry().HinUBFlg();
}

void TFrExpExl::LoadSettings() {
    // The loader is handed what the controls show now, and its result goes back through
    // setOptions.
    ExcelExportOptions current = options();
    loadExcelSettings(host_.workFolder(), current);
    setOptions(current);
}

void TFrExpExl::SaveSettings() {
    saveExcelSettings(host_.workFolder(), options());
}

void TFrExpExl::CbHyodaiChange() {
    // Only the enabled state changes. A title typed earlier stays in the edit, and options() still
    // reads it in the other modes.
    const bool typed = CbHyodai->currentIndex() == 0;
    EdHyodai->setEnabled(typed);
    LbHyodai->setEnabled(typed);
}

// Counterpart of setOptions: a new option has to be added to both, or it is lost between loading
// and saving. Texts leave as UTF-8 although the edits limit them by CP932 bytes.
ExcelExportOptions TFrExpExl::options() const {
    ExcelExportOptions o;
    o.paper = CbPaper->currentIndex();
    o.keisen = CbKeisen->isChecked();
    o.pageBreak = CbPageBreak->isChecked();
    o.sheetPerItem = CbSheet->isChecked();
    o.siki = CbSiki->isChecked();
    o.speed1 = CbSpeed1->isChecked();
    o.hyodai = CbHyodai->currentIndex();
    o.hyodaiText = EdHyodai->text().toStdString();
    o.mMoji1 = EdMMoji1->text().toStdString();
    o.mMoji2 = EdMMoji2->text().toStdString();
    o.mMoji3 = EdMMoji3->text().toStdString();
    o.jiyo = EdJiyo->text().toStdString();
    o.kei = EdKei->text().toStdString();
    o.zenyo = EdZenyo->text().toStdString();
    return o;
}

void TFrExpExl::setOptions(const ExcelExportOptions& o) {
    // The title mode is set without its change handler: the title edit keeps its enabled state.
    const QSignalBlocker block(CbHyodai);
    CbPaper->setCurrentIndex(o.paper);
    CbKeisen->setChecked(o.keisen);
    CbPageBreak->setChecked(o.pageBreak);
    CbSheet->setChecked(o.sheetPerItem);
    CbSiki->setChecked(o.siki);
    CbSpeed1->setChecked(o.speed1);
    CbHyodai->setCurrentIndex(o.hyodai);
    EdHyodai->setText(qs(o.hyodaiText));
    EdMMoji1->setText(qs(o.mMoji1));
    EdMMoji2->setText(qs(o.mMoji2));
    EdMMoji3->setText(qs(o.mMoji3));
    EdJiyo->setText(qs(o.jiyo));
    EdKei->setText(qs(o.kei));
    EdZenyo->setText(qs(o.zenyo));
}

void TFrExpExl::BtOkClick() {
    const int index = CbPaper->currentIndex();
    // Tested before a file is asked for, so the user does not choose a name for a layout that has
    // no writer.
    if (index >= 0 && index < kExcelLayoutCount && !writerFor(kExcelLayouts[index].writer)) {
        ui::messageBox(
            "\r\n" + std::string(kExcelLayouts[index].caption) + " の出力はまだ組み込まれていません。",
            ui::MessageKind::Warning);
        return;
    }
    const ExcelFileRequest request{std::string(kExcelFilter), std::string(kExcelExtension),
                                   host_.estimateWindow().caption};
    const std::optional<std::string> chosen = host_.chooseFile(request);
    // Without a name the dialog stays open and nothing is saved.
    if (!chosen) {
        return;
    }
    // Saved before the run, so the choices are kept even when the writer stops or fails.
    SaveSettings();
    // A stopped run leaves the dialog open, as a failed one does.
    if (WriteByLayout(withExtension(*chosen, kExcelExtension))) {
        accept();
    }
}

// Returns false when the writer throws RunStopped, after telling the user. Other exceptions pass
// through to BtOkClick, which then does not reach accept().
bool TFrExpExl::WriteByLayout(const std::string& fileName) {
    const int index = CbPaper->currentIndex();
    if (index < 0 || index >= kExcelLayoutCount) {
        return true;
    }
    const ExcelLayout& layout = kExcelLayouts[index];
    const ExcelWriterFn writer = writerFor(layout.writer);
    if (!writer) {
        return true;
    }
    ExcelExportJob job;
    job.layout = index;
    // Read from the controls, not from the settings file, so the run uses exactly what is on
    // screen.
    job.options = options();
    job.FHinUBFlg = FHinUBFlg;
    job.window = host_.estimateWindow();
    job.fileName = fileName;
    job.dbm = host_.dataModule();
    // A factory and not a cursor: the hourglass appears when the writer calls it and lasts as long
    // as the returned object is held.
    job.busy = [] { return std::make_unique<ExcelHourGlass>(); };
    // Lives only for this call while the job carries a bare pointer to it, so a writer must not
    // keep that pointer after returning.
    ui::ProgressBox progress(this);
    job.progress = &progress;
    try {
        writer(job, layout.splitNameSpec);
    } catch (const ui::RunStopped&) {
        ui::messageBox(ExportStoppedText("エクセルファイル", fileName), ui::MessageKind::Information);
        return false;
    }
    return true;
}

}  // namespace exports
