#include "export/tfrmexp.h"

namespace exports {

TFrmExp::TFrmExp(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("見積書ﾃｷｽﾄ出力設定"));
}

}  // namespace exports
