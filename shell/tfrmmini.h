// The column dialog: chooses and orders the detail grid's columns, for a pattern file or a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/columnchooser.h"
#include "shell/gridpattern.h"
#include "shell/patternlist.h"

namespace shell {

// "明細項目の初期設定": edits a detail column layout. In settings mode (OpenForKind) it edits the
// pattern file of a kind and, for a user pattern, its name; in view mode (ShowCurrentColumns) it
// edits the columns of the current estimate window and applies them at OK, optionally as the
// kind's new default. Created, opened in one mode, shown modally and freed by its opener.
class TFrmMIni : public ColumnChooserDialog {
    Q_OBJECT
public:
    // What view mode needs of the current estimate window and of the main window.
    struct ViewHost {
        // The columns of the window's detail grid in grid order, with their current widths.
        std::function<std::vector<PatternColumn>()> currentColumns;
        // Imports a pattern file into the window's layout rows of a kind, rebuilds the window's
        // grid from them and shows or hides its list-price panel.
        std::function<void(const std::string& file, int kind)> applyPatternFile;
    };

    // `workFolder`: the folder of the alias "ZOLTINI6", with a trailing "/".
    explicit TFrmMIni(std::string workFolder, QWidget* parent = nullptr);
    ~TFrmMIni() override;

    void OpenForKind(int kind);
    void ShowCurrentColumns(int kind, ViewHost host);
    bool LoadPatternFile();
    void WritePatternFile(const std::string& path);
    void SetDefaultWidths();

    // --- handlers (the chosen list's are the base's) ---
    void LSrc1Click();
    void BtnInClick();
    void BtnResClick();
    void BtMeiPatClick();
    void BtnOkClick();
    void BtnViewOkClick();

    int Kind = kPatternEstimate;
    std::string PatternName;
    WidthTable Widths{};

    bool viewMode() const { return viewMode_; }

    QPushButton *BtnOk = nullptr, *BtMeiPat = nullptr;

protected:
    int catalogueIndexOf(const std::string& name) const override;
    int widthAt(int index) const override { return Widths[static_cast<std::size_t>(index)]; }
    void setWidthAt(int index, int width) override { Widths[static_cast<std::size_t>(index)] = width; }
    bool isFixedEntry(const std::string& name) const override;
    bool removable(int row, int index) const override;
    // The entries already chosen and the tax-included ones are grey and cannot be added.
    void redrawCatalogue() override;

private:
    void FormCreate();
    std::string patternCaption() const;

    std::string workFolder_;
    bool viewMode_ = false;
    ViewHost host_;
};

// The column dialog while it is open.
inline TFrmMIni* FrmMIni = nullptr;

}  // namespace shell
