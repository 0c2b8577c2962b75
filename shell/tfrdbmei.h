// A raw view of one work table, for support.
#pragma once

#include <QDialog>
#include <string>

#include "platform/db/table.h"
#include "platform/ui/datasource.h"

namespace db {
class Session;
}
class TZEGrid;

namespace shell {

// A raw view of one work table, for looking into the rows behind the estimate windows.
class TFrDbMei : public QDialog {
    Q_OBJECT
public:
    explicit TFrDbMei(db::Session& session, QWidget* parent = nullptr);
    ~TFrDbMei() override;

    // The work table shown ("M8KENMEI.DB", ...); set before OpenTable().
    void setTableName(const std::string& name);
    void OpenTable();

    db::Table Table1;
    ui::DataSource DataSource1;
    TZEGrid* DBGrid1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();
};

}  // namespace shell
