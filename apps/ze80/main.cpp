#include "shell/program.h"
#include "shell/tfrmspr.h"

namespace {

// The data module's start-up: so far the printer check, which it runs first.
int CreateDataModule() {
    return shell::TFrmSpr::CheckPrinter();
}

}  // namespace

int main(int argc, char* argv[]) {
    shell::DataModuleHost dataModule;
    dataModule.create = CreateDataModule;
    return shell::RunProgram(argc, argv, dataModule);
}
