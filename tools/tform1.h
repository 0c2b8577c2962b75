// A raw view of one work table of the converter, for support.
#pragma once

#include <QDialog>
#include <string>

#include "platform/db/table.h"
#include "platform/ui/datasource.h"

namespace db {
class Session;
}
class TZEGrid;

namespace tools::viewer {

// The rows of one work table as they stand, opened on the converter's session and closed again
// when the window closes.
class TForm1 : public QDialog {
    Q_OBJECT
public:
    TForm1(db::Session& session, const std::string& database, const std::string& table,
           QWidget* parent = nullptr);
    ~TForm1() override;

    db::Table Table;
    ui::DataSource DataSource1;
    TZEGrid* DBGrid1 = nullptr;
};

}  // namespace tools::viewer
