// office_workstation <program folder> <command> [arguments]: a second workstation of the office
// tests. It starts the data module from the ze80.ini of its own program folder (its own work folder,
// the office's master location), as ze80 does, does one thing through the data module's table
// objects and prints what happened ("ok", or the error's kind and text), then ends.
//
//   unit-name <code> <name>   changes a unit's name
//   unit-add <code> <name>    adds a unit
//   unit-delete <code>        deletes a unit
//   units                     prints the units, one "code name" a line
//   item-price-hold <code> <price> <seconds>
//                             changes an item's price inside a transaction that stays open for
//                             <seconds> before it is committed (prints "held" when the change is made)
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/tfrmdbm.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"

namespace {

int report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}

int run(core::TFrmDbm& dbm, int argc, char** argv) {
    const std::string command = argv[2];
    db::Table& units = dbm.TblTan;
    if (command == "units") {
        units.open();
        for (units.first(); !units.eof(); units.next()) {
            std::printf("%lld %s\n", static_cast<long long>(units.field("fCode").asInteger()),
                        units.field("fMei").asString().c_str());
        }
        return 0;
    }
    if (command == "item-price-hold" && argc == 6) {
        db::Table& items = dbm.TblHin;
        items.open();
        db::Transaction tx(items.database());
        if (!items.locate("fCD", db::Value(std::stoi(argv[3])))) {
            return report("missing");
        }
        items.edit();
        items.field("fTanka").setFloat(std::stod(argv[4]));
        items.post();
        report("held");
        std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(argv[5])));
        tx.commit();
        return report("ok");
    }
    if (argc < 4) {
        return report("usage");
    }
    const int code = std::stoi(argv[3]);
    units.open();
    if (command == "unit-add" && argc == 5) {
        units.append();
        units.field("fCode").setInteger(code);
        units.field("fMei").setString(argv[4]);
        units.post();
        return report("ok");
    }
    if (!units.locate("fCode", db::Value(code))) {
        return report("missing");
    }
    if (command == "unit-name" && argc == 5) {
        units.edit();
        units.field("fMei").setString(argv[4]);
        units.post();
        return report("ok");
    }
    if (command == "unit-delete") {
        units.del();
        return report("ok");
    }
    return report("usage");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: office_workstation <program folder> <command> [arguments]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    core::TFrmDbm::Hooks hooks;
    // A start-up message that does not stop the start (no item master chosen yet) is no result.
    hooks.ShowError = [](const std::string& text) { std::fprintf(stderr, "start-up: %s\n", text.c_str()); };
    core::TFrmDbm::Environment environment{argv[1], {}};
    if (core::TFrmDbm::create(environment, hooks) != core::TFrmDbm::kTagOk) {
        core::TFrmDbm::destroy();
        return 1;
    }
    int code = 0;
    try {
        code = run(*core::FrmDbm, argc, argv);
    } catch (const db::RowConflict& e) {
        report(std::string(e.deleted() ? "deleted: " : "changed: ") + e.what());
    } catch (const db::KeyViolation& e) {
        report(std::string("duplicate: ") + e.what());
    } catch (const std::exception& e) {
        report(std::string("error: ") + e.what());
        code = 1;
    }
    core::TFrmDbm::destroy();
    return code;
}
