// Saves the current estimate in an older format of this program or in a sibling product's format.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "docfiles/convertkinds.h"

class QPushButton;
class QRadioButton;
class QGroupBox;
class QButtonGroup;

namespace docfiles {

// What the save dialog is asked: the filter, the offered name and the default extension.
struct SaveRequest {
    std::string filter;      // "見積ゾルテV5 (*.mi5)"
    std::string fileName;    // the offered name
    std::string defaultExt;  // without the dot
    std::string folder;      // where the dialog starts; empty: the desktop's choice
};
// Runs a save dialog; nullopt when the user cancels it. The chosen name comes back as typed.
using SaveDialogRunner = std::function<std::optional<std::string>(QWidget* owner, const SaveRequest&)>;
// The desktop's save dialog, asking before it overwrites a file.
std::optional<std::string> runSaveDialog(QWidget* owner, const SaveRequest& request);

// The frame both file dialogs share: caption, fixed border, modal, the 12-pixel CJK font.
void setUpFileDialogFrame(QDialog& dialog, const QString& caption);

// "見積書変換": picks a kind and a file name and writes the estimate with the writer of the
// name's extension. Created, preset, shown modally and destroyed by the estimate window.
class TFrmCvt1 : public QDialog {
    Q_OBJECT

public:
    explicit TFrmCvt1(ConvertSource source, QWidget* parent = nullptr);

    QGroupBox* RgFile1 = nullptr;    // "見積書の種類"
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"

    // SaveDialog1's file name: the caller presets the name part of the estimate's stored path.
    std::string SaveDialog1FileName;
    // The folder SaveDialog1 starts in: the caller presets the estimate's own folder, or the
    // estimates folder for one never saved.
    std::string SaveDialog1Folder;
    // The save dialog; replaceable so that the dialog runs without a person.
    SaveDialogRunner SaveDialog1 = runSaveDialog;

    int selectedKind() const;
    void selectKind(int kind);

    // Runs the save dialog for the selected kind and writes the file. False when the user cancels
    // or the name has no kind's extension (after a message); the dialog then stays open.
    bool Button1Click();

private:
    // What the chosen kind cannot hold is said before it is written; false when the user stops.
    bool leavingOutAccepted(int writer) const;

    ConvertSource source_;
    QButtonGroup* kinds_ = nullptr;
};

}  // namespace docfiles
