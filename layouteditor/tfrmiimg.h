#pragma once

// The picture dialog "絵" of the layout editor: the two size flags and a picture loaded from a file.

#include <QCheckBox>
#include <QImage>
#include <QLabel>

#include "layouteditor/tform5.h"
#include "printables/tzeimageex.h"

namespace layouteditor {

class TFrmIImg final : public TForm5 {
    Q_OBJECT

public:
    explicit TFrmIImg(TForm1& form);

    QCheckBox* CkBox1 = nullptr;     // 元の大きさと同じ
    QCheckBox* CkBox2 = nullptr;     // 枠の大きさに合わせる
    QPushButton* Button3 = nullptr;  // 読込み...
    // The picture's file as the layout names it, marked when the file is missing.
    QLabel* LFileName = nullptr;
    // The file 読込み... loaded into the picture; empty when none.
    std::string PendingFile;

    // 読込み...: the chosen file shows at once; the picture's file name changes only at OK.
    void Button3Click();
    // ｷｬﾝｾﾙ: a picture loaded in the dialog gives way to the one shown before.
    void Button2Click() override;

protected:
    void LoadObject() override;
    void ApplyEdits() override;

private:
    void restoreShown();
    void showFileName(const printables::DesignObject* object, const std::string& file);
    // What the picture showed before 読込み... replaced it.
    std::string shownName_;
    printables::TZEImageEx::Held shown_;
    printables::DesignObject* loadedInto_ = nullptr;
    int shownBounds_[4] = {0, 0, 0, 0};
};

}  // namespace layouteditor
