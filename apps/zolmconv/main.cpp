// The master converter: converts master files of the DOS version or master tables of versions 5
// to 7 into the current master tables of a folder the user names. Started by the estimating
// program's tool menu, without arguments.

#include <QApplication>
#include <cstdio>
#include <exception>

#include "platform/ui/application.h"
#include "platform/ui/translations.h"
#include "tools/zolmconv_tform1.h"

int main(int argc, char* argv[]) {
    ui::Application app(argc, argv);
    if (!ui::installQtTranslations(app)) {
        std::fprintf(stderr,
                     "zolmconv: Qt's Japanese translations are not installed; its dialogs stay in English\n");
    }
    // The application's title; not its display name, which the desktop would append to the caption.
    QCoreApplication::setApplicationName(
        QString::fromUtf8(zolmconv::kTitle.data(), static_cast<qsizetype>(zolmconv::kTitle.size())));
    try {
        zolmconv::TForm1 form;
        form.show();
        return QApplication::exec();
    } catch (...) {
        app.handleException(std::current_exception());
        return 1;
    }
}
