/*
 * Shows one database table in a grid that fills a dialog, keeping the table open from construction
 * to destruction.
 */
#include "tools/tform1.h"

#include <QVBoxLayout>

#include "core/ui/tzegrid.h"

namespace tools::viewer {

TForm1::TForm1(db::Session& session, const std::string& database, const std::string& table, QWidget* parent)
    : QDialog(parent), Table(session, database, table) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    resize(870, 639);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new TZEGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1);
    // If open() throws, the exception leaves the constructor: no window appears and the destructor
    // body does not run.
    Table.open();
    DataSource1.setDataSet(&Table);
    DBGrid1->setDataSource(&DataSource1);
}

TForm1::~TForm1() {
    // The grid reads the table object: it lets go first.
    DBGrid1->setDataSource(nullptr);
    Table.close();
}

}  // namespace tools::viewer
