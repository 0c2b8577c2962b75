/*
 * Builds and runs the dialog that writes an estimate, field by field, to a text, CSV, web page or
 * workbook file, or mails it. Two tab pages, one for header fields and one for line fields, each
 * pair a catalogue of available fields with an ordered list of chosen ones, and the edit handlers
 * act on the page in front. An export gathers the current choices into a job and runs a writer on
 * it under a progress box; the settings are stored only once the output has succeeded. The
 * controls must exist before FormCreate fills the lists, and UseMailMode then narrows the finished
 * dialog to mailing.
 */
#include "export/tfrmexp.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "core/amountrows.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "estimate/misdocument.h"
#include "estimate/mismainwindow.h"
#include "export/excelinstalled.h"
#include "export/fieldlistmodels.h"
#include "export/fieldworkbook.h"
#include "export/mailflows.h"
#include "export/tfrselmail.h"
#include "platform/settings/safefile.h"
#include "platform/ui/abort.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"

namespace exports {

namespace {

// The position in this array is the kind number: createControls gives button i the id i, and the
// entries of kSaveFilter follow the same order.
constexpr const char* kKindCaptions[] = {"ﾃｷｽﾄ（ﾀﾌﾞ区切り) .txt", "CSV（ｶﾝﾏ区切り) .csv", "Webﾍﾟｰｼﾞ .htm",
                                         "ｴｸｾﾙﾌｧｲﾙ .xlsx"};

// Ties the wait cursor to an object's lifetime: the job carries a factory for it, so the glass
// lasts as long as the holder of the returned pointer keeps it.
struct HourGlassCursor : BusyCursor {
    ui::HourGlass glass;
};

QTableView* listView(QWidget* parent, const char* name, QAbstractItemModel* model, int width) {
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setModel(model);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->setVisible(false);
    v->verticalHeader()->setDefaultSectionSize(18);
    v->horizontalHeader()->setStretchLastSection(true);
    v->setFixedWidth(width);
    v->setMinimumHeight(257);
    // Tab then leaves the table for the next control instead of walking through its cells.
    v->setTabKeyNavigation(false);
    return v;
}

// Lets the user reorder the rows of a chosen list by dragging; InternalMove accepts only drags
// that start in the same view.
void chosenListView(QTableView* v) {
    v->horizontalHeader()->resizeSection(ChosenListModel::OrderColumn, 40);
    v->setDragEnabled(true);
    v->setAcceptDrops(true);
    v->setDropIndicatorShown(true);
    v->setDragDropMode(QAbstractItemView::InternalMove);
    v->setDefaultDropAction(Qt::MoveAction);
    // With overwriting off, a drop inserts the row between others instead of replacing the one
    // under the pointer.
    v->setDragDropOverwriteMode(false);
}

void showError(const std::string& text) {
    ui::messageBox({text, {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
}

}  // namespace

// Delegates to the controls-only constructor, so every control and model exists before FormCreate
// uses them. A derived dialog calls that constructor itself and so skips this FormCreate, which
// would fill the lists with estimate fields.
TFrmExp::TFrmExp(ExportHost& window, QWidget* parent) : TFrmExp(window, ControlsOnly{}, parent) {
    FormCreate();
}

// Without an explicit parent the dialog belongs to the host's window.
TFrmExp::TFrmExp(ExportHost& window, ControlsOnly, QWidget* parent)
    : QDialog(parent != nullptr ? parent : window.window()), window_(window) {
    createControls();
}

void TFrmExp::createControls() {
    setObjectName("FrmExp");
    setWindowTitle(QStringLiteral("見積書ﾃｷｽﾄ出力設定"));
    resize(592, 344);

    // The models are children of the dialog, because a view does not take ownership of the model
    // it is given.
    headerCatalogue_ = new CatalogueModel(this);
    lineCatalogue_ = new CatalogueModel(this);
    headerList_ = new ChosenListModel(this);
    lineList_ = new ChosenListModel(this);

    PgCtrl1 = new QTabWidget(this);
    PgCtrl1->setObjectName("PgCtrl1");
    // Builds one tab page with the catalogue on the left and the chosen list on the right. The two
    // views come back through the reference parameters, which are the public grid members.
    const auto page = [this](const char* name, const char* caption, const char* catalogueLabel,
                             QTableView*& catalogue, CatalogueModel* catalogueModel,
                             const char* catalogueName, QTableView*& chosen, ChosenListModel* chosenModel,
                             const char* chosenName) {
        auto* w = new QWidget(PgCtrl1);
        w->setObjectName(name);
        auto* grid = new QGridLayout(w);
        grid->setContentsMargins(4, 4, 4, 4);
        grid->addWidget(new QLabel(QString::fromUtf8(catalogueLabel), w), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("出力ﾌｧｲﾙの項目"), w), 0, 1);
        catalogue = listView(w, catalogueName, catalogueModel, 137);
        chosen = listView(w, chosenName, chosenModel, 177);
        chosenListView(chosen);
        grid->addWidget(catalogue, 1, 0);
        grid->addWidget(chosen, 1, 1);
        PgCtrl1->addTab(w, QString::fromUtf8(caption));
        return w;
    };
    // The header page has to be added first, since headerPage() recognises it by tab index 0.
    TabSheet1 = page("TabSheet1", "件名", "件名の項目", InGrd2, headerCatalogue_, "InGrd2", ExpGrd2,
                     headerList_, "ExpGrd2");
    TabSheet2 = page("TabSheet2", "明細", "明細の項目", InGrd1, lineCatalogue_, "InGrd1", ExpGrd1, lineList_,
                     "ExpGrd1");
    PgCtrl1->setCurrentWidget(TabSheet1);

    BtnOk = new QPushButton(QStringLiteral("出力"), this);
    BtnOk->setObjectName("BtnOk");
    BtnOk->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button1->setObjectName("Button1");
    BtnAdd = new QPushButton(QStringLiteral("項目追加(&A)"), this);
    BtnAdd->setObjectName("BtnAdd");
    // A click on the add or delete button leaves the keyboard focus in the list being edited; the
    // tab order below leaves both buttons out as well.
    BtnAdd->setFocusPolicy(Qt::NoFocus);
    BtnDel = new QPushButton(QStringLiteral("項目削除(&D)"), this);
    BtnDel->setObjectName("BtnDel");
    BtnDel->setFocusPolicy(Qt::NoFocus);
    rKind = new QGroupBox(QStringLiteral("出力ﾌｧｲﾙの種類"), this);
    rKind->setObjectName("rKind");
    kindGroup_ = new QButtonGroup(this);
    auto* kinds = new QVBoxLayout(rKind);
    // The button id is the kind number, so checkedId() gives the kind directly, without a lookup.
    for (int i = 0; i < 4; ++i) {
        rKindItems[static_cast<std::size_t>(i)] =
            new QRadioButton(QString::fromUtf8(kKindCaptions[i]), rKind);
        rKindItems[static_cast<std::size_t>(i)]->setObjectName(QString("rKind%1").arg(i));
        kindGroup_->addButton(rKindItems[static_cast<std::size_t>(i)], i);
        kinds->addWidget(rKindItems[static_cast<std::size_t>(i)]);
    }
    rKindItems[0]->setChecked(true);
    GroupBox1 = new QGroupBox(QStringLiteral("表紙（件名項目）"), this);
    GroupBox1->setObjectName("GroupBox1");
    CbHyousi = new QCheckBox(QStringLiteral("出力する"), GroupBox1);
    CbHyousi->setObjectName("CbHyousi");
    CbHyousi->setChecked(true);
    (new QVBoxLayout(GroupBox1))->addWidget(CbHyousi);
    BtnMail = new QPushButton(QStringLiteral("ﾒｰﾙ送信..."), this);
    BtnMail->setObjectName("BtnMail");

    buttonRow_ = new QGridLayout;
    buttonRow_->addWidget(BtnOk, 0, 0);
    buttonRow_->addWidget(Button1, 0, 1);
    auto* side = new QVBoxLayout;
    side->addLayout(buttonRow_);
    side->addSpacing(8);
    side->addWidget(rKind);
    side->addWidget(GroupBox1);
    side->addStretch(1);
    auto* edit = new QHBoxLayout;
    edit->addWidget(BtnAdd);
    edit->addWidget(BtnDel);
    side->addLayout(edit);
    side->addWidget(BtnMail);
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    top->addWidget(PgCtrl1);
    top->addLayout(side);

    setTabOrder(BtnOk, Button1);
    setTabOrder(Button1, rKindItems[0]);
    setTabOrder(rKindItems[3], CbHyousi);
    setTabOrder(CbHyousi, BtnMail);
    setTabOrder(BtnMail, PgCtrl1);

    // Wraps a handler so that no exception escapes into Qt's event loop. An exception also skips
    // the rest of the handler, so after a failed export the settings are not stored and the dialog
    // stays open. The call through the member pointer is virtual, which means a derived BtnOkClick
    // or BtnMailClick runs even though the base class made the connection.
    const auto guarded = [this](auto handler) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const ui::Abort&) {
                // The step has said why it stopped.
            } catch (const std::exception& e) {
                showError("\r\n" + std::string(e.what()));
            }
        };
    };
    connect(BtnOk, &QPushButton::clicked, this, guarded(&TFrmExp::BtnOkClick));
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnMail, &QPushButton::clicked, this, guarded(&TFrmExp::BtnMailClick));
    connect(BtnAdd, &QPushButton::clicked, this, guarded(&TFrmExp::BtnAddClick));
    connect(BtnDel, &QPushButton::clicked, this, guarded(&TFrmExp::BtnDelClick));
    connect(InGrd1, &QTableView::doubleClicked, this, guarded(&TFrmExp::BtnAddClick));
    connect(InGrd2, &QTableView::doubleClicked, this, guarded(&TFrmExp::BtnAddClick));
    connect(ExpGrd1, &QTableView::doubleClicked, this, guarded(&TFrmExp::BtnDelClick));
    connect(ExpGrd2, &QTableView::doubleClicked, this, guarded(&TFrmExp::BtnDelClick));
    // These connections hang on the selection models that setModel created in listView; giving a
    // grid another model later would lose them.
    for (QTableView* grid : {ExpGrd1, ExpGrd2}) {
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, grid](const QModelIndex& current) { ExpGrd1SelectCell(grid, current); });
    }
    for (ChosenListModel* list : {headerList_, lineList_}) {
        QTableView* grid = list == headerList_ ? ExpGrd2 : ExpGrd1;
        // After a drag the rows are renumbered and the current cell follows the moved row to its
        // new position. The starting position is not needed.
        list->rowMoved = [this, grid](int, int to) {
            ExpGrd1RowMoved();
            grid->setCurrentIndex(grid->model()->index(to, ChosenListModel::CaptionColumn));
        };
    }
}

// Fills the catalogues and default lists, then lays the stored settings over them. The order
// matters: LoadSaveSettings hands the parser both catalogues and, as its starting values, the
// choices set up here. Without a data module the settings path stays empty and nothing is read or
// stored.
void TFrmExp::FormCreate() {
    if (core::FrmDbm != nullptr) {
        FSettingsPath = (core::FrmDbm->WorkFolder() / "ExpMei50.dat").string();
    }
    headerCatalogue_->setFields(HeaderFieldCatalogue());
    // Two of the line fields take their captions from the estimate window's display labels, so the
    // catalogue is built for the window at hand.
    const std::vector<ExportField> lines =
        LineFieldCatalogue(window_.fieldDisplayLabel("fEKei1"), window_.fieldDisplayLabel("fEKei2"));
    lineCatalogue_->setFields(lines);
    headerList_->setList(ChosenFieldList(HeaderFieldCatalogue()));
    // The default line list is made from the fields visible in the estimate window, so the first
    // export starts from the columns the user sees there.
    lineList_->setList(ChosenFieldList(DefaultLineList(window_.visibleLineFields(), lines)));
    for (QTableView* grid : {InGrd1, InGrd2}) {
        grid->setCurrentIndex(grid->model()->index(0, 0));
    }
    for (QTableView* grid : {ExpGrd1, ExpGrd2}) {
        grid->setCurrentIndex(grid->model()->index(0, ChosenListModel::CaptionColumn));
    }
    RenumberRows();
    LoadSaveSettings(true);
    // This check follows the loading because the stored settings may select kind 3. Without Excel
    // that choice is disabled and a selected kind 3 becomes kind 1, CSV.
    if (!IsExcelInstalled()) {
        rKindItems[3]->setEnabled(false);
        if (Kind() == 3) {
            setKind(1);
        }
    }
}

bool TFrmExp::headerPage() const {
    return PgCtrl1->currentIndex() == 0;
}

// Appends the catalogue's current field to the chosen list of the page in front. With no current
// row the first field is taken, and an empty catalogue ends at the range check, since row 0 is not
// below size 0.
void TFrmExp::BtnAddClick() {
    QTableView* catalogue = headerPage() ? InGrd2 : InGrd1;
    CatalogueModel& fields = headerPage() ? *headerCatalogue_ : *lineCatalogue_;
    ChosenListModel& list = headerPage() ? *headerList_ : *lineList_;
    QTableView* chosen = headerPage() ? ExpGrd2 : ExpGrd1;
    const int row = catalogue->currentIndex().isValid() ? catalogue->currentIndex().row() : 0;
    if (row < 0 || row >= static_cast<int>(fields.fields().size())) {
        return;
    }
    // When the list does not take the field, the numbering and the selection stay as they were.
    if (!list.add(fields.fields()[static_cast<std::size_t>(row)])) {
        return;
    }
    RenumberRows();
    chosen->setCurrentIndex(list.index(list.rowCount() - 1, ChosenListModel::CaptionColumn));
    BtnDel->setEnabled(true);
}

void TFrmExp::BtnDelClick() {
    ChosenListModel& list = headerPage() ? *headerList_ : *lineList_;
    QTableView* chosen = headerPage() ? ExpGrd2 : ExpGrd1;
    const int row = chosen->currentIndex().isValid() ? chosen->currentIndex().row() : 0;
    list.remove(row);
    RenumberRows();
    // Keeps the selection at the same position, or on the new last row when the last one went.
    // Deleting row 4 of five rows leaves rows 0 to 3, and min(4, 3) selects row 3.
    chosen->setCurrentIndex(list.index(std::min(row, list.rowCount() - 1), ChosenListModel::CaptionColumn));
    // An emptied list has nothing left to delete; BtnAddClick enables the button again.
    if (list.list().empty()) {
        BtnDel->setEnabled(false);
    }
}

void TFrmExp::ExpGrd1RowMoved() {
    RenumberRows();
}

// Keeps the current cell in the caption column. Setting the index raises currentChanged once more,
// but that second call already finds the caption column and ends the chain.
void TFrmExp::ExpGrd1SelectCell(QTableView* grid, const QModelIndex& current) {
    if (current.isValid() && current.column() != ChosenListModel::CaptionColumn) {
        grid->setCurrentIndex(current.siblingAtColumn(ChosenListModel::CaptionColumn));
    }
}

// Works on the list of the page in front only, which is the one that adding, deleting and dragging
// change.
void TFrmExp::RenumberRows() {
    (headerPage() ? headerList_ : lineList_)->renumber();
}

int TFrmExp::Kind() const {
    return kindGroup_->checkedId();
}

void TFrmExp::setKind(int kind) {
    // A kind beyond those offered selects the last one offered (in mail mode: CSV).
    const int last = static_cast<int>(kindGroup_->buttons().size()) - 1;
    // The clamp relies on the remaining ids running from 0 without gaps, so kinds must be taken
    // off from the end. With two kinds left, last is 1, so a stored kind 3 selects 1 and a
    // negative kind selects 0.
    if (QAbstractButton* b = kindGroup_->button(std::clamp(kind, 0, last))) {
        b->setChecked(true);
    }
}

ExportSettings TFrmExp::Settings() const {
    ExportSettings s;
    s.kind = Kind();
    s.cover = CbHyousi->isChecked();
    s.header = headerList_->list();
    s.lines = lineList_->list();
    return s;
}

void TFrmExp::applySettings(const ExportSettings& settings) {
    setKind(settings.kind);
    CbHyousi->setChecked(settings.cover);
    headerList_->setList(settings.header);
    lineList_->setList(settings.lines);
    // Each new list starts on its first row, in the caption column where ExpGrd1SelectCell keeps
    // the current cell.
    for (QTableView* grid : {ExpGrd1, ExpGrd2}) {
        grid->setCurrentIndex(grid->model()->index(0, ChosenListModel::CaptionColumn));
    }
}

// Mail mode neither reads nor writes the file, yet that dialog still shows the stored choices: the
// constructor has read them before UseMailMode sets FMode.
void TFrmExp::LoadSaveSettings(bool read) {
    if (FMode == 1 || FSettingsPath.empty()) {
        return;
    }
    if (!read) {
        // A failure to write is not caught here; it travels up to the click wrapper, which shows
        // it.
        settings::replaceFile(FSettingsPath, FormatExportSettings(Settings()));
        return;
    }
    std::optional<std::string> bytes;
    try {
        bytes = settings::readWholeFile(FSettingsPath);
        // No content is not an error: the initial choices stay without a message.
        if (!bytes) {
            return;
        }
        // The settings are applied only after the whole text has been parsed, so an exception
        // while reading or parsing leaves the controls untouched. The number of kinds still
        // offered goes along with the current choices and the two catalogues.
        applySettings(ParseExportSettings(*bytes, Settings(), static_cast<int>(kindGroup_->buttons().size()),
                                          headerCatalogue_->fields(), lineCatalogue_->fields()));
    } catch (const std::exception& e) {
        ui::messageBox({"\r\n出力設定ファイル " + FSettingsPath + " を読み込めません。\r\n" + e.what() +
                            "\r\n設定は初期値のままにします。",
                        {},
                        ui::MessageKind::Warning,
                        ui::Buttons::Ok,
                        true});
    }
}

// The dialog closes only after a finished export; a cancelled save dialog or a stopped run leaves
// it open with its choices.
void TFrmExp::BtnOkClick() {
    if (ExportToFile()) {
        accept();
    }
}

bool TFrmExp::ExportToFile() {
    estimate::SaveAsRequest request = window_.document().ExportRequest(KindExtension(Kind()));
    request.filter = std::string(kSaveFilter);
    // Filter entries count from 1 and kinds from 0, so kind 2 selects entry 3, the web page.
    request.filterIndex = Kind() + 1;
    // The dialog completes a bare name with the kind's extension before it asks about replacing
    // an existing file, so the question is about the file that will be written.
    request.defaultExtension = std::string(KindExtension(Kind()).substr(1));
    const std::optional<std::string> chosen = window_.mainWindow().chooseSaveAsName(request);
    if (!chosen) {
        return false;
    }
    const std::string path = WithKindExtension(*chosen, Kind());
    // Set before the writing starts, so it names a finished file only when this method returns
    // true; BtnMailClick attaches it only then.
    FExportedPath = path;
    try {
        // The writers are virtual, so a derived dialog's own versions run here. Kind 3 takes the
        // default branch.
        switch (Kind()) {
            case 0:
            case 1:
                WriteTextFile(path);
                break;
            case 2:
                WriteHtmlFile(path);
                break;
            default:
                WriteExcelFile(path);
                break;
        }
    } catch (const ui::RunStopped&) {
        // A stop by the user is reported here and turned into false, so the dialog stays open and
        // BtnMailClick sends nothing. Other exceptions pass on to the click wrapper.
        ui::messageBox(ExportStoppedText(KindFileWord(Kind()), path), ui::MessageKind::Information);
        return false;
    }
    LoadSaveSettings(false);
    return true;
}

// Collects what a writer needs from the data module, the open estimate and the controls. The
// result is filled by position, so these values must stay in the order of EstimateExportJob's
// members.
EstimateExportJob TFrmExp::Job() const {
    if (core::FrmDbm == nullptr) {
        throw ExportError("\r\nデータモジュールがありません");
    }
    ExportHost& w = window_;
    return {ExportSourcesOf(*core::FrmDbm),
            core::CalcTablesOf(*core::FrmDbm),
            w.document().key(),
            Kind(),
            CbHyousi->isChecked(),
            headerList_->list().fields(),
            lineList_->list().fields(),
            CoverTextsOf(w.document().TblKen, [&w](int code) { return w.ownCompanyName(code); }),
            [] { return std::make_unique<HourGlassCursor>(); }};
}

void TFrmExp::WriteUnderProgress(void (*writer)(const EstimateExportJob&, const std::string&),
                                 const std::string& path) {
    // Building the job first lets a missing data module throw before a progress box appears. The
    // job points to the box on this stack frame, so a writer must not keep that pointer after it
    // returns.
    EstimateExportJob job = Job();
    ui::ProgressBox progress(this);
    job.progress = &progress;
    writer(job, path);
}

void TFrmExp::WriteTextFile(const std::string& path) {
    // The qualification is needed: inside the class the bare name would find the member function
    // instead of the free writer.
    WriteUnderProgress(&exports::WriteTextFile, path);
}

void TFrmExp::WriteHtmlFile(const std::string& path) {
    WriteUnderProgress(&exports::WriteHtmlFile, path);
}

void TFrmExp::WriteExcelFile(const std::string& path) {
    WriteUnderProgress(&WriteFieldWorkbook, path);
}

// Turns a finished export dialog into the mail settings. The widgets taken out are hidden, not
// deleted, so the public pointers to them stay valid.
void TFrmExp::UseMailMode() {
    FMode = 1;
    setWindowTitle(QStringLiteral("ﾒｰﾙ送信設定"));
    // A nested layout's parent is the layout it was added to, here the side column that holds the
    // mail button until now.
    if (auto* side = qobject_cast<QBoxLayout*>(buttonRow_->parent())) {
        side->removeWidget(BtnMail);
    }
    buttonRow_->removeWidget(BtnOk);
    buttonRow_->addWidget(BtnMail, 0, 0);
    BtnOk->setDefault(false);
    BtnOk->hide();
    BtnMail->setDefault(true);
    setTabOrder(BtnMail, Button1);
    // Has to be read before the removals: once the checked button leaves the group, checkedId()
    // returns -1 and the earlier choice is lost.
    const bool other = Kind() >= 2;
    RemoveKind(3);
    RemoveKind(2);
    if (other) {
        rKindItems[1]->setChecked(true);
    }
}

// The button leaves the group, and with it the count that setKind and LoadSaveSettings go by, but
// it remains in rKindItems. If it was the checked one, the caller must check another.
void TFrmExp::RemoveKind(int item) {
    QRadioButton* button = rKindItems[static_cast<std::size_t>(item)];
    kindGroup_->removeButton(button);
    button->hide();
}

std::string TFrmExp::MailSubject() const {
    return window_.document().TblKen.field("fMisNo2").asString();
}

// Sends the export as an attachment (method 1) or as the text of the mail. Export mode asks for
// the method here, while mail mode uses the answered dialog in FSelMail and asks only if there is
// none. Cancelling any step returns before anything is sent, and the dialog stays open.
void TFrmExp::BtnMailClick() {
    std::unique_ptr<TFrSelMail> own;
    TFrSelMail* method = FSelMail;
    if (FMode == 0 || method == nullptr) {
        own = std::make_unique<TFrSelMail>(this);
        own->FAskSave = 0;
        if (window_.runDialog(*own) != QDialog::Accepted) {
            return;
        }
        // The pointer borrows from own, which keeps the dialog alive until this method returns.
        method = own.get();
    }
    estimate::MisMainWindow& main = window_.mainWindow();
    const std::string subject = MailSubject();
    if (method->Method() == 1) {
        std::string attachment;
        if (FMode == 1) {
            // Mail mode attaches the file named in the estimate's record and writes no new one.
            attachment = window_.document().TblKen.field("fPass").asString();
        } else {
            if (!ExportToFile()) {
                return;
            }
            attachment = FExportedPath;
        }
        if (main.mailProgramPresent()) {
            main.SendMapiMail({}, subject, 1, attachment);
        } else {
            // A mailto: link cannot carry the file; the user is told which one to attach by hand.
            ui::messageBox({"\r\nﾒｰﾙｿﾌﾄが見つからないため、ﾌｧｲﾙを添付できません。\r\n" + attachment +
                                "\r\nを手動で添付してください。",
                            {},
                            ui::MessageKind::Warning,
                            ui::Buttons::Ok,
                            true});
            main.SendMailto({}, subject);
        }
    } else {
        std::vector<std::string> body;
        try {
            // MailBodyLines supplies the path, and the callback writes the export there with the
            // dialog's usual writers, so the mail text matches what a file export would hold.
            body = MailBodyLines([this](const std::string& path) {
                if (Kind() == 2) {
                    WriteHtmlFile(path);
                } else {
                    WriteTextFile(path);
                }
            });
        } catch (const ui::RunStopped&) {
            // The temporary file is gone with its owner; nothing is sent.
            ui::messageBox("\r\nﾒｰﾙ本文の作成を中止しました。ﾒｰﾙは送信していません。",
                           ui::MessageKind::Information);
            return;
        }
        main.SendMailto(body, subject);
    }
    // Does nothing in mail mode. In export mode it is what stores the choices when the export went
    // into the mail text, as ExportToFile was not called.
    LoadSaveSettings(false);
    accept();
}

}  // namespace exports
