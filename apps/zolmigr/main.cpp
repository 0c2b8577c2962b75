// The migration tool: moves the item masters, masters and report files of an older installation
// copied to this machine into the current installation. Started by the estimating program's tool
// menu, without arguments.

#include <QApplication>
#include <cstdio>
#include <exception>

#include "platform/ui/application.h"
#include "platform/ui/translations.h"
#include "tools/zolmigr_tform1.h"

int main(int argc, char* argv[]) {
    ui::Application app(argc, argv);
    if (!ui::installQtTranslations(app)) {
        std::fprintf(stderr,
                     "zolmigr: Qt's Japanese translations are not installed; its dialogs stay in English\n");
    }
    // The application's title; not its display name, which the desktop would append to the caption.
    QCoreApplication::setApplicationName(
        QString::fromUtf8(zolmigr::kTitle.data(), static_cast<qsizetype>(zolmigr::kTitle.size())));
    try {
        zolmigr::TForm1 form;
        form.show();
        return QApplication::exec();
    } catch (...) {
        app.handleException(std::current_exception());
        return 1;
    }
}
