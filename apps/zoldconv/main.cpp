#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "platform/ui/application.h"
#include "platform/ui/translations.h"
#include "tools/tfrconv3.h"

// zoldconv: converts the estimate files of an older version in one folder into ".mi6" files.
int main(int argc, char* argv[]) {
    ui::Application app(argc, argv);
    if (!ui::installQtTranslations(app)) {
        std::fprintf(stderr,
                     "zoldconv: Qt's Japanese translations are not installed; its dialogs stay in English\n");
    }
    QGuiApplication::setApplicationDisplayName(QStringLiteral("見積書一括変換V6"));
    try {
        tools::TFrConv3 window;
        window.show();
        return QApplication::exec();
    } catch (...) {
        app.handleException(std::current_exception());
        return 1;
    }
}
