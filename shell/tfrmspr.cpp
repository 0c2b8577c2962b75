/*
 * Builds a fixed-size frameless window from a painted picture, two text labels and a transparent
 * cover laid over them. A mouse press inside the window lands on the cover, whose signal ends the
 * dialog through accept(). The printer check is static, so start-up code can run it without
 * creating the window.
 */
#include "shell/tfrmspr.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "platform/print/printers.h"
#include "platform/ui/messagebox.h"

namespace shell {
namespace {

constexpr int kWidth = 568;
constexpr int kHeight = 266;

// The product picture: the product name on a band of the product's colour.
QPixmap productPicture() {
    // 568 - 40 gives 528 by 150 pixels, the size Image1 gets below, so the label shows the picture
    // unscaled and uncropped.
    QPixmap picture(kWidth - 40, 150);
    picture.fill(QColor(0x1F, 0x3A, 0x6E));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(56);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect().adjusted(24, 0, 0, -10), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("見積ｿﾞﾙﾃ6"));
    font.setPixelSize(14);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(28, 0, 0, -12), Qt::AlignBottom | Qt::AlignLeft,
                     QStringLiteral("建設工事 見積システム"));
    return picture;
}

}  // namespace

TFrmSpr::TFrmSpr(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmSpr"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));  // silver
    setPalette(palette);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(productPicture());
    Image1->setGeometry(20, 20, kWidth - 40, 150);

    auto* productName = new QLabel(QStringLiteral("見積ｿﾞﾙﾃ6"), this);
    productName->setObjectName(QStringLiteral("LblProduct"));
    QFont nameFont = productName->font();
    nameFont.setPixelSize(20);
    nameFont.setBold(true);
    productName->setFont(nameFont);
    productName->setGeometry(24, 184, 300, 32);

    LblVersion = new QLabel(QStringLiteral("Version 6.0.0"), this);
    LblVersion->setObjectName(QStringLiteral("LblVersion"));
    LblVersion->setGeometry(24, 220, 300, 24);

    Shape1 = new SplashShape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // rect() already has the final size here because setFixedSize ran first.
    Shape1->setGeometry(rect());
    // The cover has to lie above the picture and the labels: a widget on top of it would receive
    // the press instead.
    Shape1->raise();
    connect(Shape1, &SplashShape::mouseDown, this, &TFrmSpr::Shape1MouseDown);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Subtracting the window's own centre turns the screen's centre into a top-left corner: on
        // a 1920 by 1080 screen at the origin, (959, 539) - (283, 132) moves the window to (676,
        // 407).
        move(area.center() - rect().center());
    }
}

std::int16_t TFrmSpr::CheckPrinter() {
    // The catalogue is passed on as an argument, so the other overload can also run on one that a
    // caller made.
    return CheckPrinter(print::SystemPrinters());
}

std::int16_t TFrmSpr::CheckPrinter(const print::PrinterCatalog& printers) {
    if (!printers.printerNames().empty()) {
        return 0;
    }
    ui::messageBox("プリンタが見つかりません。プリンタドライバをインストールしてください。",
                   ui::MessageKind::Error);
    return kNoPrinter;
}

void TFrmSpr::Image1Click() {
    accept();
}

void TFrmSpr::Shape1MouseDown() {
    accept();
}

void SplashShape::mousePressEvent(QMouseEvent* event) {
    emit mouseDown();
    // Accepting the event keeps Qt from passing the press on to the dialog behind the cover.
    event->accept();
}

}  // namespace shell
