// TFrmMain: opening and creating estimates, and the column layouts of the estimate windows' detail
// grids.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "docfiles/estimateformat.h"
#include "estimate/amountsetting.h"
#include "estimate/estimatewindow.h"
#include "estimate/misdocument.h"
#include "estimate/recalcengine.h"
#include "estimate/windowtotalshost.h"
#include "export/excelexporthost.h"
#include "export/mailflows.h"
#include "export/tfrmexp.h"
#include "export/tfrmexp2.h"
#include "export/tfrmexp3.h"
#include "platform/os/folders.h"
#include "platform/settings/inifile.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "platform/text/pathtext.h"
#include "platform/ui/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/filefilter.h"
#include "platform/ui/focusreturn.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/windowplacement.h"
#include "shell/estimatefiletypes.h"
#include "shell/gridlayout.h"
#include "shell/gridpattern.h"
#include "shell/misexporthost.h"
#include "shell/openestimate.h"
#include "shell/tfrmhyo3.h"
#include "shell/tfrmmain.h"
#include "shell/tfrmmini.h"
#include "shell/zemain.h"

namespace shell {
namespace {

using ui::qs;

constexpr const char* kOpenFilter =
    "見積ｿﾞﾙﾃ ﾌｧｲﾙ (*.mi6;*.mi5;*.mi4;*.mi3;*.zlv;*.zlt)|*.mi6;*.mi5;*.mi4;*.mi3;*.zlv;*.zlt|"
    "見積ｿﾞﾙﾃ 6 (*.mi6)|*.mi6|見積ｿﾞﾙﾃ 1-5 (*.mi5;*.mi4;*.mi3;*.zlv;*.zlt)|*.mi5;*.mi4;*.mi3;*.zlv;*.zlt|"
    "見積ｿﾞﾙﾃDOSﾌｧｲﾙ(*.mv4)|*.mv4";

int titleAlignNumber(Qt::Alignment a) {
    if (a & Qt::AlignRight) {
        return kTitleRight;
    }
    return (a & Qt::AlignHCenter) ? kTitleCentre : kTitleLeft;
}

Qt::Alignment titleAlignment(int number) {
    switch (number) {
        case kTitleRight:
            return Qt::AlignRight | Qt::AlignVCenter;
        case kTitleCentre:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The title of a detail column: the catalogue's name of its field, else the field name.
std::string columnTitle(std::string_view field) {
    const int i = CatalogueIndexOfField(field);
    return i < 0 ? std::string(field) : ColumnCatalogue()[static_cast<std::size_t>(i)].displayName;
}

// Shows an error as the application's handler does (also outside the event dispatch).
void reportError(std::exception_ptr error) {
    if (auto* app = qobject_cast<ui::Application*>(qApp)) {
        app->handleException(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ui::Abort&) {
        return;  // the silent abort: whoever raised it has told the user
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
}

// The columns an older file gives the detail grid, set over the grid's columns from the first:
// field, width, read-only flag, the window's title of the field, title alignment and input mode;
// the colours stay the grid's. A field the line table lacks is left off; columns beyond the
// grid's are added; the grid's columns after the last one set are removed.
void applyFileColumns(estimate::EstimateWindow& window,
                      const std::vector<docfiles::GridColumn>& fileColumns) {
    std::vector<ui::GridColumn> columns = window.detailGrid().Columns();
    std::size_t set = 0;
    for (const docfiles::GridColumn& f : fileColumns) {
        if (!window.hasLineField(f.fieldName)) {
            continue;
        }
        if (set == columns.size()) {
            columns.emplace_back();
        }
        ui::GridColumn& column = columns[set++];
        column.FieldName = f.fieldName;
        column.Width = f.width;
        column.ReadOnly = f.readOnly && f.fieldName != "fKin";
        column.Title = window.FieldDisplayLabel(f.fieldName);
        if (column.Title.empty()) {
            column.Title = columnTitle(f.fieldName);
        }
        column.TitleAlignment = titleAlignment(f.titleAlign);
        column.Ime =
            f.fieldName == "fMei" || f.fieldName == "fBikou" ? ui::ImeMode::Hira : ui::ImeMode::Close;
    }
    if (set > 0) {
        columns.resize(set);
        window.detailGrid().setColumns(std::move(columns));
    }
}

void warnYes(std::string_view text) {
    ui::messageBox(ui::Message{std::string(text), {}, ui::MessageKind::Warning, ui::Buttons::Yes, true});
}

// The masters of the browser's filter dialog and status line, read in their index order. The
// data module's table objects are shared, so each is put back on the row it was on.
MasterLists ReadMasterLists(const estimate::CoverMasters& masters) {
    const auto read = [](db::Table& table, const char* code, const char* name, const char* name2) {
        std::vector<MasterEntry> entries;
        const bool wasOpen = table.active();
        if (!wasOpen) {
            table.open();
        }
        const db::Bookmark mark = table.bookmark();
        for (table.first(); !table.eof(); table.next()) {
            entries.push_back({table.field(code).asInteger(), table.field(name).asString(),
                               name2 != nullptr ? table.field(name2).asString() : std::string()});
        }
        if (!mark.isNull() && table.bookmarkValid(mark)) {
            table.gotoBookmark(mark);
        }
        if (!wasOpen) {
            table.close();
        }
        return entries;
    };
    MasterLists lists;
    lists.customers = read(masters.TblTis, "fTeiCD", "fTei1", "fTei2");
    lists.persons = read(masters.TblTnt, "fTanCD", "fTMei", nullptr);
    lists.companies = read(masters.TblSya, "fCD", "fMei1", "fMei2");
    return lists;
}

// An estimate read in part still carries the totals its file had for the whole: its items and
// header are summed again from the lines that came, in its own tax mode and with composite prices
// kept, so that neither the cover nor a print nor an export shows an amount no line stands behind.
// It is not marked changed by this: the file stays as it is until the user saves.
void TotalsFromReadLines(estimate::EstimateWindow& window) {
    estimate::WindowTotalsHost host(window.widget());
    estimate::RecalcEngine(window.document(), window.calcTables(), host)
        .RecalcItem(0, text::parseInt(window.taxMode()).value_or(0), 0);
    window.ShowKouItem(0);
    window.setModified(false);
}

}  // namespace

// --- services ---

docfiles::WorkTables TFrmMain::workTables() const {
    db::Session* session = dataModule_.workSession ? dataModule_.workSession() : nullptr;
    if (session == nullptr) {
        throw std::runtime_error("作業テーブルが開かれていません");
    }
    return {*session, std::string(core::kAliasIni)};
}

estimate::CoverMasters TFrmMain::coverMasters() const {
    auto masters = dataModule_.coverMasters ? dataModule_.coverMasters() : std::nullopt;
    if (!masters) {
        throw std::runtime_error("マスタテーブルが開かれていません");
    }
    return *masters;
}

void TFrmMain::setOpenFileName(std::string path) {
    openFileName_ = std::move(path);
    OpenDialog1->selectFile(qs(openFileName_));
}

namespace {

// A child moved and shrunk so that the whole of it lies in its area: where it can, it keeps its
// corner and gives up width and height; one larger than the area starts at the area's corner.
void fitIntoArea(QMdiSubWindow& child) {
    if (child.mdiArea() == nullptr || child.isMaximized() || child.isMinimized()) {
        return;
    }
    const QRect area = child.mdiArea()->viewport()->rect();
    const QRect now = child.geometry();
    const QSize room(std::max(1, area.right() + 1 - std::max(now.left(), area.left())),
                     std::max(1, area.bottom() + 1 - std::max(now.top(), area.top())));
    const QSize wanted(std::max(std::min(now.width(), room.width()), child.minimumWidth()),
                       std::max(std::min(now.height(), room.height()), child.minimumHeight()));
    const QRect inside = ui::fittedInto(QRect(now.topLeft(), wanted), area);
    if (inside != now) {
        child.setGeometry(inside);
    }
}

}  // namespace

void TFrmMain::cascadeWindows() {
    // The area gives each child its preferred size, which may be taller than the area: a window
    // that was maximised would then run below the status bar.
    MdiArea->cascadeSubWindows();
    for (QMdiSubWindow* child : MdiArea->subWindowList()) {
        fitIntoArea(*child);
    }
}

void TFrmMain::cascadeOverMaximised() {
    const QMdiSubWindow* active = MdiArea->activeSubWindow();
    if (active != nullptr && active->isMaximized()) {
        cascadeWindows();
    }
}

void TFrmMain::discardWindow(estimate::EstimateWindow* window) {
    QPointer<QWidget> guard(window->widget());
    window->setModified(false);
    QWidget* frame = window->widget()->parentWidget();
    QPointer<QWidget> frameGuard(frame);
    if (frame != nullptr) {
        frame->close();
    } else {
        window->widget()->close();
    }
    // The window goes now, not at the next turn of the event loop, so that its rows are gone
    // when the open routine returns.
    if (frameGuard && qobject_cast<QMdiSubWindow*>(frameGuard.data()) != nullptr) {
        delete frameGuard.data();
    } else if (guard) {
        delete guard.data();
    }
}

void TFrmMain::distinguishTitles() {
    struct Shown {
        estimate::EstimateWindow* window;
        std::string fileName;  // empty for an estimate without a file
    };
    std::vector<Shown> shown;
    for (QMdiSubWindow* child : MdiArea->subWindowList()) {
        estimate::EstimateWindow* window = estimate::EstimateWindowOf(child->widget());
        if (window == nullptr || child->isHidden()) {
            continue;
        }
        const std::string fPass = window->filePath();
        shown.push_back(
            {window, fPass.empty() ? std::string() : estimate::FileNameOf(text::displayPath(fPass))});
    }
    for (const Shown& s : shown) {
        std::string title = s.window->caption();
        const bool twin = !s.fileName.empty() && std::any_of(shown.begin(), shown.end(), [&](const Shown& o) {
            return o.window != s.window && o.window->caption() == s.window->caption() &&
                   !o.fileName.empty() && o.fileName != s.fileName;
        });
        if (twin) {
            title = s.fileName;
        }
        if (!s.window->damagedFile().empty()) {
            title += kDamagedTitleMark;
        }
        const QString text = qs(title);
        if (s.window->widget()->windowTitle() != text) {
            s.window->widget()->setWindowTitle(text);
        }
        if (QWidget* frame = s.window->widget()->parentWidget();
            frame != nullptr && frame->windowTitle() != text) {
            frame->setWindowTitle(text);
        }
    }
}

void TFrmMain::showWindow(estimate::EstimateWindow* window) {
    // An MDI child shows as soon as it is created, as the open routine fills it.
    if (QWidget* frame = window->widget()->parentWidget()) {
        frame->show();
        // The area places a new child beside the others, which may be past its right or lower
        // edge: the child is moved (and narrowed where it must be) into view.
        if (auto* child = qobject_cast<QMdiSubWindow*>(frame)) {
            fitIntoArea(*child);
        }
        placeNewGuides(*frame);
    }
    window->widget()->show();
}

void TFrmMain::setCaption(estimate::EstimateWindow* window, const std::string& caption) {
    window->setCaption(caption);
    window->widget()->setWindowTitle(qs(caption));
    if (QWidget* frame = window->widget()->parentWidget()) {
        frame->setWindowTitle(qs(caption));
    }
}

void TFrmMain::checkDisplayPattern(estimate::EstimateWindow* window, int pattern) {
    int checked = -1;
    if (pattern < 2) {
        checked = 0;
    } else if (pattern > 10 && pattern <= 15) {
        checked = pattern - 10;
    }
    if (checked < 0) {
        return;
    }
    for (int n = 0; n <= 5; ++n) {
        if (QAction* item = window->action("MnPat" + std::to_string(n))) {
            item->setChecked(n == checked);
        }
    }
}

// --- opening ---

void TFrmMain::Open1Click(QObject* /*sender*/) {
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters(ui::fileDialogFilters(kOpenFilter));
    OpenDialog1->setDefaultSuffix(QStringLiteral("mi5"));
    OpenDialog1->setDirectory(qs(currentFolder_));
    OpenDialog1->selectFile(QString());
    // Selecting no file leaves the last name in Qt's box, where a typed path was appended to it.
    if (auto* name = OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->clear();
    }
    if (!fileTypes_) {
        fileTypes_ = std::make_unique<EstimateFileTypes>();
    }
    ShowFileDetails(*OpenDialog1, *fileTypes_);
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) {
        return;
    }
    setOpenFileName(OpenDialog1->selectedFiles().front().toStdString());
    OpenEstimateFile(kOpenNormal);
}

void TFrmMain::OpenHandedOver(const std::string& folder, std::vector<std::string> arguments) {
    if (isMinimized()) {
        showMaximized();
    }
    raise();
    activateWindow();
    // Not inside another window's dialog, whose work the opening would cut into.
    if (QApplication::activeModalWidget() != nullptr || FFirstShow == 1) {
        QTimer::singleShot(300, this, [this, folder, arguments = std::move(arguments)]() mutable {
            OpenHandedOver(folder, std::move(arguments));
        });
        return;
    }
    if (!arguments.empty() && !arguments.front().empty() && arguments.front().front() != '/') {
        arguments.front() = (std::filesystem::path(folder) / arguments.front()).string();
    }
    openCommandLine(arguments);
}

void TFrmMain::openCommandLine(const std::vector<std::string>& arguments) {
    const auto open = CommandLineFile(arguments);
    if (!open) {
        return;
    }
    commandLineStoredPath_ = open->storedPath;
    setOpenFileName(open->path);
    OpenEstimateFile(static_cast<std::int16_t>(open->mode));
}

estimate::EstimateWindow* TFrmMain::OpenEstimateFile(std::int16_t mode) {
    ui::HourGlass hourGlass;
    estimate::EstimateWindow* window = nullptr;
    int version = 0;
    docfiles::EstimateFormat format = docfiles::EstimateFormat::Old;
    std::vector<docfiles::GridColumn> fileColumns;  // the columns an older file gives the grid
    try {
        const docfiles::WorkTables tables = workTables();
        const std::string path = CanonicalPath(openFileName_);
        if (FindOpenEstimate(tables, path)) {
            warnYes(AlreadyOpenMessage(path));
            return nullptr;
        }
        format = docfiles::FormatOfPath(path);
        const estimate::CoverMasters masters = coverMasters();
        createGuides();
        cascadeOverMaximised();
        window = estimate::CreateEstimateWindow(*this, tables.session, masters);
        showWindow(window);
        // The window behind a reader's warning or the damage question already bears the file's name.
        const QString title = qs(estimate::CaptionOfPath(openFileName_));
        window->widget()->setWindowTitle(title);
        if (QWidget* frame = window->widget()->parentWidget()) {
            frame->setWindowTitle(title);
        }
        const std::string key = window->key();

        // Everything up to the finished rows: a failure here leaves no window and no rows, so a
        // partly read estimate is never there to be saved over its file.
        docfiles::Mi6WindowState state;
        state.displayPattern = FDisplayPattern;
        state.treeHidden = FTreeHidden == 1;
        docfiles::FileDamage damage;
        docfiles::ReadOptions options;
        options.warn = warnYes;
        options.window = &state;
        options.gridColumns = &fileColumns;
        options.damage = &damage;
        // A date the DOS reader had to empty is told as the warnings are.
        options.note = [](const std::string& note) { warnYes(note); };
        version = docfiles::ReaderFor(format)(path, tables, key, options);
        if (damage.damaged()) {
            const ui::Answer answer = ui::messageBox(ui::Message{
                DamagedFileQuestion(damage), {}, ui::MessageKind::Warning, ui::Buttons::YesNo, true});
            if (answer != ui::Answer::Yes) {
                throw ui::Abort{};  // the rows read go with the window below
            }
            window->setDamagedFile(path);
        }
        if (version == kReaderRefused || version == kOtherVersion) {
            if (version == kOtherVersion) {
                ui::messageBox(kOtherVersionMessage, ui::MessageKind::Warning);
            }
            discardWindow(window);
            QCoreApplication::processEvents();
            return nullptr;
        }
        if (format == docfiles::EstimateFormat::Mi6) {
            FTreeHidden = state.treeHidden ? 1 : 0;
            FDisplayPattern = state.displayPattern;
        }
        applyFileColumns(*window, fileColumns);
        if (format == docfiles::EstimateFormat::Dos) {
            ImportDosGridLayout(tables, key, window->GridPatternNo());
        }
        AdaptEstimate(tables, key, version, std::to_string(core::SettingsRecord(masters.TblDrv).fYusen()),
                      HeaderDefaults::Keep, std::filesystem::path(path).filename().string());
        if (damage.damaged()) {
            RepairItemLinks(tables, key);
        }
        if (mode == kOpenCommandLine) {
            SetCommandLinePath(tables, key, commandLineStoredPath_);
        } else if (mode == kOpenCopy) {
            ClearStoredPath(tables, key);
        } else {
            SetOpenedPath(tables, key, path);
        }
    } catch (...) {
        if (window != nullptr) {
            try {
                window->deleteRows();
            } catch (...) {
                // The error that stopped the opening is the one the user sees; the window's own
                // removal below tries again.
                ui::logSecondaryError("opening an estimate: rows of the failed window not deleted");
            }
            discardWindow(window);
        }
        reportError(std::current_exception());
        return nullptr;
    }

    try {
        const VersionAdaptation adapt = AdaptationFor(version);
        if (adapt.windowState) {
            checkDisplayPattern(window, FDisplayPattern);
        }
        const std::string caption =
            estimate::CaptionOfPath(mode == kOpenCommandLine ? commandLineStoredPath_ : openFileName_);
        olderFileOpening_ = !adapt.windowState;
        window->ShowDocument(caption);
        olderFileOpening_ = false;
        if (window->recalculatedOnOpen() || mode == kOpenCommandLine) {
            // The open command as sender: no options dialog, tax mode 1, composite prices kept.
            window->runCommand("K11", Open1);
            setUndoAvailable(false);
            window->setModified(false);
        } else if (!window->damagedFile().empty()) {
            TotalsFromReadLines(*window);
        }
        if (mode == kOpenCommandLine) {
            window->setModified(true);
            window->showPage(estimate::EstimateWindow::Page::Detail);
            window->showPage(estimate::EstimateWindow::Page::Cover);
        }
        if (format == docfiles::EstimateFormat::Dos) {
            window->showPage(estimate::EstimateWindow::Page::Detail);
            window->showPage(estimate::EstimateWindow::Page::Cover);
            LoadGridLayout(window->GridPatternNo());  // the columns stored after reading
        }
        // A file without a layout of the pattern shown (a current file without grid records, an
        // older one whose reader found no columns) gets a new estimate's layout, never the table's
        // raw field list, which a save would then keep as the pattern.
        const int pattern = window->GridPatternNo();
        const auto giveDefaultLayout = [&] {
            const std::string work = workTables().session.resolveFolder(core::kAliasIni);
            return GiveDefaultLayout(workTables(), window->key(), os::includeTrailingSeparator(work),
                                     pattern);
        };
        if (adapt.storedLayout) {
            giveDefaultLayout();
            LoadGridLayout(pattern);
        } else {
            if (fileColumns.empty() && format != docfiles::EstimateFormat::Dos && giveDefaultLayout()) {
                LoadGridLayout(pattern);
            }
            StoreGridLayout(pattern);
            DeleteGridLayoutRow(workTables(), window->key(), kPatternInvoice, 1);
        }
        window->ShowListPricePanel();
        window->FormActivate();
        window->FocusCover();
        distinguishTitles();
    } catch (...) {
        olderFileOpening_ = false;
        reportError(std::current_exception());
    }
    return window;
}

// --- the estimate-file browser ---

void TFrmMain::Open2Click() {
    OpenFromList(false);
}

void TFrmMain::OpenFromList(bool backupMode) {
    const std::string work = dataModule_.workFolder ? dataModule_.workFolder() : std::string();
    if (work.empty()) {
        ui::messageBox("\r\n作業フォルダが設定されていません。", ui::MessageKind::Warning);
        return;
    }
    const settings::IniFile ini(os::settingsFolder() + std::string(os::kSettingsFileName));
    TFrmHyo3::Host host;
    host.workFolder = work;
    host.datDir = ini.readString("Path", "DatDir");
    host.masters = [this] {
        const auto masters = dataModule_.coverMasters ? dataModule_.coverMasters() : std::nullopt;
        return masters ? ReadMasterLists(*masters) : MasterLists{};
    };
    host.printList = [this](TFrmHyo3& list) { PrintEstimateList(list); };
    std::string folder = backupMode ? backupDir() : currentFolder_;
    if (backupMode && folder.empty()) {
        return;  // the recovery list needs the backup folder
    }
    if (folder.empty()) {
        folder = host.datDir;
    }
    std::vector<std::filesystem::path> files;
    std::string listed;
    {
        TFrmHyo3 browser(std::move(host), this);
        browser.BackupMode = backupMode;
        browser.Folder = folder;
        browser.RefreshList();
        if (browser.exec() != QDialog::Accepted) {
            return;
        }
        files = browser.chosenFiles();
        listed = browser.Folder;
    }
    for (const std::filesystem::path& file : files) {
        setOpenFileName(file.string());
        OpenEstimateFile(kOpenNormal);
    }
    if (!backupMode && !listed.empty()) {
        setCurrentFolder(os::includeTrailingSeparator(listed));
        OpenDialog1->setDirectory(qs(currentFolder_));
    }
}

// --- new estimates ---

void TFrmMain::New1Click(QObject* /*sender*/) {
    NewEstimate();
}

estimate::EstimateWindow* TFrmMain::NewEstimate() {
    ui::HourGlass hourGlass;
    estimate::EstimateWindow* window = nullptr;
    try {
        const docfiles::WorkTables tables = workTables();
        const estimate::CoverMasters masters = coverMasters();
        createGuides();
        cascadeOverMaximised();
        window = estimate::CreateEstimateWindow(*this, tables.session, masters);
        showWindow(window);
        window->showPage(estimate::EstimateWindow::Page::Cover);
        // The condition names' table is opened for the look-up when nobody holds it open.
        const bool conditionsOpen = masters.TblJMe.active();
        if (!conditionsOpen) {
            masters.TblJMe.open();
        }
        const std::vector<std::string> conditions = ConditionNames(masters.TblJMe);
        if (!conditionsOpen) {
            masters.TblJMe.close();
        }
        AppendNewEstimate(tables, window->key(), core::SettingsRecord(masters.TblDrv), conditions,
                          text::today());
    } catch (...) {
        if (window != nullptr) {
            discardWindow(window);
        }
        reportError(std::current_exception());
        return nullptr;
    }
    try {
        for (QAction* button : {SpFuku, SpFuEdit}) {
            button->setChecked(false);
        }
        const std::string work = workTables().session.resolveFolder(core::kAliasIni);
        ImportGridPatternOrDefault(workTables(), window->key(), work, kPatternEstimate);
        ImportGridPatternOrDefault(workTables(), window->key(), work, kPatternInvoice);
        LoadGridLayout(kPatternEstimate);
        window->ShowDocument("無題" + std::to_string(NewDocCount + 1));
        window->ShowListPricePanel();
        window->FocusCover();
    } catch (...) {
        reportError(std::current_exception());
    }
    ++NewDocCount;
    return window;
}

void TFrmMain::NewEstimateFromRows(const std::string& sourceKey) {
    ui::HourGlass hourGlass;
    estimate::EstimateWindow* window = nullptr;
    try {
        const docfiles::WorkTables tables = workTables();
        createGuides();
        cascadeOverMaximised();
        window = estimate::CreateEstimateWindow(*this, tables.session, coverMasters());
        showWindow(window);
        estimate::CopyEstimateRows(window->calcTables(), sourceKey, window->key());
        db::Table headers(tables.session, tables.database, "M8KENMEI.DB");
        headers.open();
        if (headers.findKey({window->key()})) {
            headers.edit();
            headers.field("fPass").setString("");
            headers.post();
        }
    } catch (...) {
        if (window != nullptr) {
            discardWindow(window);
        }
        reportError(std::current_exception());
        return;
    }
    try {
        for (QAction* button : {SpFuku, SpFuEdit}) {
            button->setChecked(false);
        }
        LoadGridLayout(window->GridPatternNo());
        window->ShowDocument("無題" + std::to_string(NewDocCount + 1));
        window->setModified(true);
        window->ShowListPricePanel();
    } catch (...) {
        reportError(std::current_exception());
    }
    ++NewDocCount;
}

// --- copies and the carry-over ---

void TFrmMain::OpenAsCopy(const std::string& path, const std::string& title, const std::string& prefix) {
    // The copy is in no file yet: closing it unsaved asks, as a new estimate made from rows does.
    if (estimate::EstimateWindow* window = OpenCopy(path, title, prefix)) {
        window->setModified(true);
    }
}

estimate::EstimateWindow* TFrmMain::OpenCopy(const std::string& path, const std::string& title,
                                             const std::string& prefix) {
    setOpenFileName(path);
    estimate::EstimateWindow* window = OpenEstimateFile(kOpenCopy);
    if (window == nullptr) {
        return nullptr;
    }
    if (!title.empty()) {
        const auto taken = [this](const std::string& caption) {
            for (const QMdiSubWindow* w : MdiArea->subWindowList()) {
                if (w->windowTitle().toStdString() == caption) {
                    return true;
                }
            }
            return false;
        };
        setCaption(window, CopyCaption(prefix, title, taken));
    } else {
        // The same caption, with a work name of its own.
        window->setCaption(window->caption());
    }
    return window;
}

void TFrmMain::OpenCarryOver(const std::string& path, const std::string& title, int option) {
    estimate::EstimateWindow* window = OpenCopy(path, title, "繰越");
    if (window == nullptr) {
        return;
    }
    try {
        const docfiles::WorkTables tables = workTables();
        CarryOverEstimate(tables, window->key(), option, text::now());
        window->rereadHeader();
        window->runCommand("K11", Open1);
        window->ShowKouItem(0);
        window->BuildTree();
        window->showCoverDates();
    } catch (...) {
        reportError(std::current_exception());
    }
}

// --- column layouts ---

void TFrmMain::ImportGridPatternFile(const std::string& file, std::int16_t pattern) {
    if (estimate::CurrentEstimateWindow() == nullptr) {
        return;
    }
    ImportGridPattern(workTables(), estimate::CurrentEstimateWindow()->key(), file, pattern);
}

void TFrmMain::ImportGridPatternOfKind(int pattern) {
    if (estimate::CurrentEstimateWindow() == nullptr) {
        return;
    }
    const std::string work = workTables().session.resolveFolder(core::kAliasIni);
    ImportGridPatternFile(PatternFilePath(os::includeTrailingSeparator(work), pattern),
                          static_cast<std::int16_t>(pattern));
}

void TFrmMain::LoadGridLayout(int pattern) {
    estimate::EstimateWindow* window = estimate::CurrentEstimateWindow();
    if (window == nullptr) {
        return;
    }
    const core::SettingsRegistry registry;
    const auto fontColour = ui::qColour(registry.GyoFColor());
    const auto cellColour = ui::qColour(registry.GyoBColor());
    const auto rows = ReadGridLayoutRows(workTables(), window->key(), pattern);
    if (!rows.empty()) {
        std::vector<ui::GridColumn> columns;
        for (const ShownColumn& c : ColumnsToShow(rows, window->taxMode())) {
            // A column whose field the window's line table does not have would fail on every
            // paint; it is left out and its row stays stored.
            if (!window->hasLineField(c.fieldName)) {
                continue;
            }
            ui::GridColumn column;
            column.FieldName = c.fieldName;
            column.Title = window->FieldDisplayLabel(c.fieldName);
            if (column.Title.empty()) {
                column.Title = columnTitle(c.fieldName);
            }
            column.Width = c.width;
            column.ReadOnly = c.readOnly;
            column.TitleAlignment = titleAlignment(c.titleAlign);
            column.Ime = c.ime == InputMethod::Hiragana ? ui::ImeMode::Hira : ui::ImeMode::Close;
            if (c.rowNumber) {
                column.FontColor = fontColour;
                column.Color = cellColour;
                column.Bold = registry.GyoBold();
            }
            columns.push_back(std::move(column));
        }
        window->detailGrid().setColumns(std::move(columns));
    }
    int checked = 0;
    for (int n = 1; n <= 5 && checked == 0; ++n) {
        if (QAction* item = window->action("MnPat" + std::to_string(n));
            item != nullptr && item->isChecked()) {
            checked = n;
        }
    }
    const auto names = [this](int n) { return core::SettingsRecord(coverMasters().TblDrv).fMeiPat(n); };
    window->setDetailPageCaption(DetailPageCaption(checked, names));
}

void TFrmMain::StoreGridLayout(int pattern) {
    estimate::EstimateWindow* window = estimate::CurrentEstimateWindow();
    // A grid without columns of its own shows every field of the line table: that is no layout.
    if (window == nullptr || !window->detailGrid().Model()->hasOwnColumns()) {
        return;
    }
    std::vector<LayoutRow> rows;
    const auto& columns = window->detailGrid().Model()->columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ui::GridColumn& c = columns[i];
        rows.push_back({c.FieldName, window->detailGrid().columnWidth(static_cast<int>(i)), c.ReadOnly,
                        ui::numberOfColour(c.FontColor), ui::numberOfColour(c.Color),
                        titleAlignNumber(c.TitleAlignment)});
    }
    StoreGridLayoutRows(workTables(), window->key(), pattern, rows);
}

void TFrmMain::ShowTextExport(estimate::EstimateWindow& window) {
    MisExportHost host(window);
    exports::TFrmExp dialog(host);
    dialog.LoadSaveSettings(true);
    window.runDialog(dialog);
}

void TFrmMain::ShowExcelExport(estimate::EstimateWindow& window) {
    MisExportHost host(window);
    exports::ShowExcelExportDialog(host, core::FrmDbm);
}

void TFrmMain::ShowPurchaseOrderExport(estimate::EstimateWindow& window) {
    db::Table* suppliers = core::FrmDbm != nullptr ? &core::FrmDbm->TblHat : nullptr;
    MisExportHost host(window);
    exports::TFrmExp2 dialog(host, window.materialPrintGrid(suppliers));
    window.runDialog(dialog);
}

void TFrmMain::ShowMailDialogs(estimate::EstimateWindow& window) {
    MisExportHost host(window);
    exports::SendEstimateByMail(host);
}

void TFrmMain::ShowMaterialExport(estimate::EstimateWindow& window) {
    MisExportHost host(window);
    exports::TFrmExp3 dialog(host, window.materialPrintGrid(nullptr));
    window.runDialog(dialog);
}

void TFrmMain::ShowColumnDialog(int pattern, const std::string& patternName) {
    estimate::EstimateWindow* window = estimate::CurrentEstimateWindow();
    if (window == nullptr) {
        return;
    }
    const std::string work = workTables().session.resolveFolder(core::kAliasIni);
    TFrmMIni dialog(os::includeTrailingSeparator(work), window->widget());
    dialog.PatternName = patternName;
    TFrmMIni::ViewHost host;
    host.currentColumns = [window] {
        std::vector<PatternColumn> columns;
        const auto& shown = window->detailGrid().Model()->columns();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            columns.push_back({shown[i].FieldName, window->detailGrid().columnWidth(static_cast<int>(i))});
        }
        return columns;
    };
    host.applyPatternFile = [this, window](const std::string& file, int kind) {
        ImportGridPatternFile(file, static_cast<std::int16_t>(kind));
        LoadGridLayout(kind);
        window->ShowListPricePanel();
    };
    dialog.ShowCurrentColumns(pattern, std::move(host));
    dialog.exec();
}

// --- estimate::MisMainWindow ---

QAction* TFrmMain::mainAction(std::string_view name) {
    const QString wanted = qs(name);
    const auto search = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* a : actions) {
            if (a->objectName() == wanted) {
                return a;
            }
        }
        return nullptr;
    };
    for (QToolBar* bar : ToolBars) {
        if (QAction* a = search(bar->actions())) {
            return a;
        }
    }
    for (QMenu* menu : {MnFile, MnHinMenu, MnMaster, KR1, MnShow, MnShow1, MnWindow, MnTool, MnHelp}) {
        if (QAction* a = search(menu->actions())) {
            return a;
        }
    }
    return nullptr;
}

void TFrmMain::setDocumentMenus(const QList<QMenu*>& menus) {
    for (QAction* a : documentMenus_) {
        menuBar()->removeAction(a);
    }
    documentMenus_.clear();
    // The estimate window's own "ﾌｧｲﾙ" stands in for the main window's while it is active. Taken
    // off the bar rather than hidden: a hidden menu keeps its Alt key, and two menus on one key
    // open neither.
    QMenuBar* bar = menuBar();
    const bool fileShown = bar->actions().contains(MnFile->menuAction());
    if (menus.isEmpty() && !fileShown) {
        bar->insertAction(bar->actions().isEmpty() ? nullptr : bar->actions().front(), MnFile->menuAction());
    } else if (!menus.isEmpty() && fileShown) {
        bar->removeAction(MnFile->menuAction());
    }
    for (QMenu* menu : menus) {
        menuBar()->insertAction(MnHinMenu->menuAction(), menu->menuAction());
        documentMenus_.push_back(menu->menuAction());
    }
}

bool TFrmMain::undoAvailable() const {
    return UndoAvailable;
}

void TFrmMain::setUndoAvailable(bool value) {
    UndoAvailable = value;
}

bool TFrmMain::pasteAvailable() const {
    return PasteAvailable;
}

void TFrmMain::setPasteAvailable(bool value) {
    PasteAvailable = value;
}

int TFrmMain::dEdit() const {
    return TableInputMode;
}

int TFrmMain::iniFName() const {
    return SaveAsNameSource;
}

bool TFrmMain::treeHidden() const {
    return FTreeHidden == 1 && !olderFileOpening_;
}

std::string TFrmMain::repDir() const {
    const settings::IniFile ini(os::settingsFolder() + std::string(os::kSettingsFileName));
    return ini.readString("Path", "RepDir");
}

std::vector<docfiles::GridColumn> TFrmMain::designedGridColumns(int pattern) const {
    return DesignedGridColumns(pattern);
}

std::string TFrmMain::backupDir() const {
    return dataModule_.backupFolder ? dataModule_.backupFolder() : std::string();
}

std::optional<std::string> TFrmMain::chooseSaveAsName(const estimate::SaveAsRequest& request) {
    SaveDlg1->setFileMode(QFileDialog::AnyFile);
    SaveDlg1->setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = ui::fileDialogFilters(request.filter);
    SaveDlg1->setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        SaveDlg1->selectNameFilter(filters[request.filterIndex - 1]);
    }
    SaveDlg1->setDefaultSuffix(qs(request.defaultExtension));
    if (!fileTypes_) {
        fileTypes_ = std::make_unique<EstimateFileTypes>();
    }
    ShowFileDetails(*SaveDlg1, *fileTypes_);
    const std::string& folder =
        request.exportFile && !exportFolder_.empty() ? exportFolder_ : request.initialFolder;
    if (!folder.empty()) {
        SaveDlg1->setDirectory(qs(folder));
    }
    // The proposal lies in that folder, whatever folder the dialog showed last; an empty proposal
    // clears the name box, which would otherwise keep the file chosen last with its path.
    SaveDlg1->selectFile(folder.empty() || request.fileName.empty()
                             ? qs(request.fileName)
                             : QDir(qs(folder)).filePath(qs(request.fileName)));
    if (request.fileName.empty()) {
        if (auto* name = SaveDlg1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->clear();
        }
    }
    bool accepted = false;
    {
        // The keys go back to the control that had them (the estimate's grid or cover) once the
        // dialog has gone, also where the window system leaves no window active after it.
        const ui::FocusReturn focusReturn(ui::FocusReturn::Watch::AfterCellEditor);
        accepted = SaveDlg1->exec() == QDialog::Accepted;
    }
    if (!accepted || SaveDlg1->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const std::string chosen = SaveDlg1->selectedFiles().front().toStdString();
    if (request.exportFile) {
        exportFolder_ = std::filesystem::path(chosen).parent_path().string();
    }
    return chosen;
}

void TFrmMain::Exit1Click(QObject* /*sender*/) {
    // The estimate window's own 終了 runs inside that window's handler, and closing the main window
    // frees the window: the close waits until the handler has returned.
    QMetaObject::invokeMethod(
        this, [this] { Exit1Click(); }, Qt::QueuedConnection);
}

}  // namespace shell
