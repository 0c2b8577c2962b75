// The item master copy dialog: copies the item master of one folder into another.
#pragma once

#include <QDialog>

#include "platform/db/location.h"

class QLabel;
class QPushButton;
class TDirectoryListBox;

namespace masters {

// "品名ﾏｽﾀ ｺﾋﾟｰ": source "転送元" and destination "転送先" folder lists; OK copies the source's item
// master into the destination, never onto the item master in use (`currentFolder`).
class TFrmFld2 : public QDialog {
    Q_OBJECT

public:
    TFrmFld2(QWidget* parent, db::Location currentFolder);

    TDirectoryListBox* DList1 = nullptr;  // source
    QLabel* LdName1 = nullptr;
    TDirectoryListBox* DList2 = nullptr;  // destination
    QLabel* LdName2 = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"
    QPushButton* Button3 = nullptr;  // "ﾌｫﾙﾀﾞの作成"
    // "ｻｰﾊﾞｰ...": a server location in place of the folder of either side; choosing a folder in
    // that side's list again takes the folder.
    QPushButton* BtnSrvSource = nullptr;
    QPushButton* BtnSrvDestination = nullptr;

    void Button1Click();
    void Button3Click();

    // The source and destination as the copy takes them (a folder or a server address).
    db::Location Source() const;
    db::Location Destination() const;
    void setSourceServer(db::Location address);
    void setDestinationServer(db::Location address);

private:
    db::Location currentFolder_;
    db::Location sourceServer_;  // empty: the source list's folder
    db::Location destinationServer_;
};

}  // namespace masters
