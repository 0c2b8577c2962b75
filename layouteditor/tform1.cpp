#include "layouteditor/tform1.h"

#include <QApplication>
#include <QMenuBar>
#include <cstdio>

#include "platform/ui/application.h"
#include "platform/ui/translations.h"

namespace layouteditor {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kCaptionPrefix) + QString::fromUtf8(kUntitled));
    File1 = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ"));
    File1->setObjectName(QStringLiteral("File1"));
    Exit1 = File1->addAction(QStringLiteral("終了"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
}

void TForm1::Exit1Click() {
    close();
}

int RunEditor(int& argc, char** argv) {
    ui::Application app(argc, argv);
    if (!ui::installQtTranslations(app)) {
        std::fprintf(stderr,
                     "zolrep: Qt's Japanese translations are not installed; its dialogs stay in English\n");
    }
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    try {
        TForm1 form;
        form.showMaximized();
        return QApplication::exec();
    } catch (...) {
        app.handleException(std::current_exception());
        return 1;
    }
}

}  // namespace layouteditor
