/*
 * Shows one database table in a grid that fills a dialog. The table is named first, then opened
 * and attached to the grid; closing the dialog undoes this in reverse order.
 */
#include "shell/tfrdbmei.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "platform/ui/qtconvert.h"

namespace shell {

TFrDbMei::TFrDbMei(db::Session& session, QWidget* parent)
    : QDialog(parent), Table1(session, std::string(core::kAliasIni)) {
    setObjectName(QStringLiteral("FrDbMei"));
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new TZEGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1);
}

TFrDbMei::~TFrDbMei() {
    // The grid reads the table object: it lets go first.
    DBGrid1->setDataSource(nullptr);
}

void TFrDbMei::setTableName(const std::string& name) {
    Table1.setTableName(name);
    setWindowTitle(ui::qs(name));
}

void TFrDbMei::OpenTable() {
    // The table is active before the grid is attached to it.
    Table1.open();
    DataSource1.setDataSet(&Table1);
    DBGrid1->setDataSource(&DataSource1);
}

void TFrDbMei::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// Detaching comes first, so the grid never reads a closed table; OpenTable() attaches it again.
void TFrDbMei::FormClose() {
    DBGrid1->setDataSource(nullptr);
    Table1.close();
}

}  // namespace shell
