#include "shell/program.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/os/instancelock.h"
#include "platform/os/netfs.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/translations.h"
#include "shell/networkfolders.h"
#include "shell/tfrmmain.h"
#include "shell/tfrmspr.h"

namespace shell {
namespace {

// Frees the data module however the run ends, once it was created.
class DataModuleLifetime {
public:
    explicit DataModuleLifetime(const DataModuleHost& host) : host_(host) {}
    ~DataModuleLifetime() {
        if (host_.destroy) {
            host_.destroy();
        }
    }
    DataModuleLifetime(const DataModuleLifetime&) = delete;
    DataModuleLifetime& operator=(const DataModuleLifetime&) = delete;

private:
    const DataModuleHost& host_;
};

}  // namespace

int RunProgram(int& argc, char** argv, const DataModuleHost& dataModule) {
    std::unique_ptr<os::InstanceLock> lock;
    try {
        lock = std::make_unique<os::InstanceLock>(kInstanceLockName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ze80: %s\n", e.what());
        return 1;
    }
    if (!lock->tryLock()) {
        return 0;
    }

    ui::Application app(argc, argv);
    if (!ui::installQtTranslations(app)) {
        std::fprintf(stderr,
                     "ze80: Qt's Japanese translations are not installed; its dialogs stay in English\n");
    }
    try {
        auto splash = std::make_unique<TFrmSpr>();
        splash->show();
        splash->repaint();
        QCoreApplication::processEvents();

        // No display name: the window system would add it to every window's title, and the main
        // window's title already names the program.
        const int status = dataModule.create ? dataModule.create() : 0;
        DataModuleLifetime lifetime(dataModule);
        if (status != 0) {
            return status;
        }

        if (dataModule.dataFolders) {
            if (const auto warning =
                    NetworkFolderWarning(dataModule.dataFolders(), os::IsOnNetworkFileSystem)) {
                ui::messageBox(*warning, ui::MessageKind::Warning);
            }
        }

        TFrmMain main(dataModule);
        // The arguments as the bytes they are (Qt's own options taken out): Qt's decoded list
        // turns a file name that is not UTF-8, such as a Shift-JIS one, into another name.
        main.CommandLine.assign(argv + std::min(argc, 1), argv + argc);
        FrmMain = &main;
        splash.reset();
        main.showMaximized();
        const int code = QApplication::exec();
        FrmMain = nullptr;
        return code;
    } catch (...) {
        FrmMain = nullptr;
        app.handleException(std::current_exception());
        return 1;
    }
}

}  // namespace shell
