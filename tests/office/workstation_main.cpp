// office_workstation <program folder> <command> [arguments]: a second workstation of the office
// tests. It starts the data module from the ze80.ini of its own program folder (its own work folder,
// the office's master location), as ze80 does, and then either does one thing through the data
// module's table objects and prints what happened ("ok", or the error's kind and text), or opens
// the unit master window and is driven as a user drives it, line by line from its input.
//
//   unit-name <code> <name>   changes a unit's name
//   unit-add <code> <name>    adds a unit
//   unit-delete <code>        deletes a unit
//   customer-add <code> <name>  adds a customer (提出先)
//   customer-delete <code>    deletes a customer
//   units                     prints the units, one "code name" a line
//   item-price-hold <code> <price> <seconds>
//                             changes an item's price inside a transaction that stays open for
//                             <seconds> before it is committed (prints "held" when the change is made)
//   window                    the unit master window (offscreen); its commands, one a line:
//     click <code> <column>   a click on that cell of the unit's row
//     type <text>             the characters typed into the focused widget, one key each
//     key <name>              one key into the focused widget: Down, Up, Tab, Return, Escape, Insert
//     nav <button>            a click on the navigator's button: insert, delete, post, cancel
//     answer yes|no           how the boxes from now on are answered
//     state                   prints "row <grid row> code <code> <Browse|Edit|Insert> <name>"
//     quit
//   Each reply is the boxes shown meanwhile ("box: <text>", line breaks as "|"), what the command
//   prints, and a line ".".
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "masters/rowconflict.h"
#include "masters/tfrmtani.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/focuswatch.h"

namespace {

int report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}

const char* stateName(db::TableState state) {
    switch (state) {
        case db::TableState::Edit:
            return "Edit";
        case db::TableState::Insert:
            return "Insert";
        default:
            return "Browse";
    }
}

// The unit master window of this workstation, driven by the lines of the standard input.
int runWindow(core::TFrmDbm& dbm) {
    std::vector<std::string> boxes;
    ui::Answer answer = ui::Answer::Yes;
    // Answered as the test programs answer boxes: one asked inside a focus change or a paint is a
    // failure, printed into the reply of the command that asked it.
    const testsupport::AnsweredBoxes answers([&](const ui::Message& m) {
        std::string text = m.text;
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
            text.replace(at, 2, "|");
        }
        boxes.push_back(text);
        // A modal box runs the events that wait meanwhile.
        QApplication::processEvents();
        if (m.buttons == ui::Buttons::Ok) {
            return ui::Answer::Ok;
        }
        if (m.buttons == ui::Buttons::Yes) {
            return ui::Answer::Yes;
        }
        if (m.buttons == ui::Buttons::OkCancel) {
            return answer == ui::Answer::Yes ? ui::Answer::Ok : ui::Answer::Cancel;
        }
        return answer;
    });
    auto window = std::make_unique<masters::TFrmTani>(dbm);
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get())) {
        std::fprintf(stderr, "the unit master window did not become active\n");
    }
    TZEGrid& grid = *window->DBGrd1;
    grid.setFocus();
    QApplication::processEvents();

    const auto rowOf = [&grid](const std::string& code) {
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            if (grid.model()->index(row, 0).data().toString().toStdString() == code) {
                return row;
            }
        }
        return -1;
    };
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string out;
        if (command == "quit") {
            break;
        }
        if (command == "click") {
            std::string code;
            int column = 0;
            words >> code >> column;
            const int row = rowOf(code);
            if (row < 0) {
                out = "missing\n";
            } else {
                const QModelIndex cell = grid.model()->index(row, column);
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
            }
        } else if (command == "type") {
            std::string text;
            std::getline(words >> std::ws, text);
            for (const QChar c : QString::fromStdString(text)) {
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
                QApplication::processEvents();
            }
        } else if (command == "key") {
            std::string name;
            words >> name;
            const std::pair<const char*, Qt::Key> keys[] = {
                {"Down", Qt::Key_Down},     {"Up", Qt::Key_Up},         {"Tab", Qt::Key_Tab},
                {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}, {"Insert", Qt::Key_Insert},
            };
            bool known = false;
            for (const auto& [keyName, key] : keys) {
                if (name == keyName) {
                    QTest::keyClick(QApplication::focusWidget(), key);
                    known = true;
                }
            }
            out = known ? "" : "usage\n";
        } else if (command == "nav") {
            std::string name;
            words >> name;
            const std::pair<const char*, masters::DBNavigator::TNavigateBtn> buttons[] = {
                {"insert", masters::DBNavigator::nbInsert},
                {"delete", masters::DBNavigator::nbDelete},
                {"post", masters::DBNavigator::nbPost},
                {"cancel", masters::DBNavigator::nbCancel},
            };
            bool known = false;
            for (const auto& [buttonName, button] : buttons) {
                if (name == buttonName) {
                    QTest::mouseClick(window->DBNavigator1->button(button), Qt::LeftButton);
                    known = true;
                }
            }
            out = known ? "" : "usage\n";
        } else if (command == "answer") {
            std::string value;
            words >> value;
            answer = value == "no" ? ui::Answer::No : ui::Answer::Yes;
        } else if (command == "state") {
            db::Table& units = window->TblTani;
            out = "row " + std::to_string(grid.currentIndex().row()) + " code " +
                  std::to_string(units.field("fCode").asInteger()) + " " + stateName(units.state()) + " " +
                  units.field("fMei").asString() + "\n";
        } else {
            out = "usage\n";
        }
        settle();
        for (const std::string& box : boxes) {
            std::printf("box: %s\n", box.c_str());
        }
        boxes.clear();
        std::printf("%s.\n", out.c_str());
        std::fflush(stdout);
    }
    window.reset();
    return 0;
}

int run(core::TFrmDbm& dbm, int argc, char** argv) {
    const std::string command = argv[2];
    if (command == "window") {
        return runWindow(dbm);
    }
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
    if (command.starts_with("customer-")) {
        db::Table& customers = dbm.TblTis;
        customers.open();
        if (command == "customer-add" && argc == 5) {
            customers.append();
            customers.field("fTeiCD").setInteger(code);
            customers.field("fTei1").setString(argv[4]);
            customers.post();
            return report("ok");
        }
        if (command == "customer-delete" && customers.locate("fTeiCD", db::Value(code))) {
            customers.del();
            return report("ok");
        }
        return report("usage");
    }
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testsupport::FocusWatching<ui::Application> app(argc, argv);
    // As the program entry of ze80 does: the duplicate code's message, and a refused or lost post
    // reported with the row it is about.
    app.setExceptionMessage<db::KeyViolation>("ｺｰﾄﾞ番号が重複しています");
    masters::InstallRowConflictHandlers(app, [] {
        return core::FrmDbm != nullptr ? std::vector<db::Session*>{&core::FrmDbm->Session1}
                                       : std::vector<db::Session*>{};
    });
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
