// The splash window shown at start-up, also shown as the About box.
#pragma once

#include <QDialog>
#include <cstdint>

namespace print {
class PrinterCatalog;
}

class QLabel;

namespace shell {

// Start-up status of the printer check when no printer is installed.
inline constexpr std::int16_t kNoPrinter = 4;

class SplashShape;

// The splash window shown while the program starts, also shown modally as the About box.
class TFrmSpr : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSpr(QWidget* parent = nullptr);

    // 0 when at least one printer is installed; otherwise a beep, the error box
    // "プリンタが見つかりません。..." and kNoPrinter. The PDF-file printer counts as installed.
    static std::int16_t CheckPrinter();
    static std::int16_t CheckPrinter(const print::PrinterCatalog& printers);

    void Image1Click();
    void Shape1MouseDown();

    QLabel* Image1 = nullptr;
    QLabel* LblVersion = nullptr;
    SplashShape* Shape1 = nullptr;
};

// A transparent cover over the whole client area that reports a mouse press.
class SplashShape : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void mouseDown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace shell
