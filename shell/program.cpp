#include "shell/program.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ui/serverwaitsign.h"
#include "platform/os/instancechannel.h"
#include "platform/os/instancelock.h"
#include "platform/os/netfs.h"
#include "platform/os/supportlog.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/translations.h"
#include "shell/networkfolders.h"
#include "shell/recoverycopies.h"
#include "shell/tfrmmain.h"
#include "shell/tfrmspr.h"

namespace shell {
namespace {

// How long a second start tries to reach the first, which may still be starting.
constexpr int kHandOverWaitMs = 10000;
constexpr char kNoAnswerMessage[] =
    "\r\n見積ｿﾞﾙﾃ6 は既に起動していますが、応答がありません。\r\n"
    "起動中のﾌﾟﾛｸﾞﾗﾑを終了してから、もう一度起動してください。";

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

std::string CrashNotice(const std::string& report, const std::string& log, const std::string& backupFolder) {
    std::string text = "\r\n前回、見積ｿﾞﾙﾃ6 は異常終了しました。その記録は次のﾌｧｲﾙにあります。\r\n" + report +
                       "\r\nｻﾎﾟｰﾄへのお問い合わせには、このﾌｧｲﾙと\r\n" + log + "\r\nをお送りください。";
    if (!backupFolder.empty()) {
        text += "\r\n開いていた見積の回復用ｺﾋﾟｰ (~=*.mi6) は\r\n" + backupFolder + "\r\nに" +
                std::to_string(kRecoveryCopyDays) + "日間保管されています。";
    }
    return text;
}

}  // namespace

int RunProgram(int& argc, char** argv, const DataModuleHost& dataModule) {
    ui::Application app(argc, argv);
    app.setUpProgram("ze80");
    if (!ui::installQtTranslations(app)) {
        std::fprintf(stderr,
                     "ze80: Qt's Japanese translations are not installed; its dialogs stay in English\n");
    }
    // The arguments as the bytes they are (Qt's own options taken out): Qt's decoded list
    // turns a file name that is not UTF-8, such as a Shift-JIS one, into another name.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    std::unique_ptr<os::InstanceLock> lock;
    try {
        lock = std::make_unique<os::InstanceLock>(kInstanceLockName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ze80: %s\n", e.what());
        return 1;
    }
    if (!lock->tryLock()) {
        if (os::InstanceChannel::send(kInstanceLockName, arguments, kHandOverWaitMs)) {
            return 0;
        }
        ui::messageBox(kNoAnswerMessage, ui::MessageKind::Error);
        return 1;
    }

    // What later starts hand over: kept until the main window is there to open it.
    std::vector<os::InstanceChannel::Handed> handedEarly;
    std::unique_ptr<os::InstanceChannel> channel;
    try {
        channel =
            std::make_unique<os::InstanceChannel>(kInstanceLockName, [&handedEarly](const auto& handed) {
                if (FrmMain != nullptr) {
                    FrmMain->OpenHandedOver(handed.folder, handed.arguments);
                } else {
                    handedEarly.push_back(handed);
                }
            });
    } catch (const std::exception&) {
        // The program works on; a later start says that it got no answer.
        ui::logSecondaryError("second start");
    }

    const core::ServerWaitSign serverWaitSign;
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

        if (const auto crash = os::takeCrashReport()) {
            ui::messageBox(CrashNotice(*crash, os::supportLogPath(),
                                       dataModule.backupFolder ? dataModule.backupFolder() : std::string()),
                           ui::MessageKind::Warning);
        }

        TFrmMain main(dataModule);
        main.CommandLine = arguments;
        FrmMain = &main;
        splash.reset();
        main.showMaximized();
        for (auto& handed : handedEarly) {
            main.OpenHandedOver(handed.folder, std::move(handed.arguments));
        }
        handedEarly.clear();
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
