// The estimate export dialog: the output kind, the header and line fields chosen, then the file.
#pragma once

#include <QDialog>

namespace exports {

class TFrmExp : public QDialog {
    Q_OBJECT

public:
    explicit TFrmExp(QWidget* parent = nullptr);
};

}  // namespace exports
