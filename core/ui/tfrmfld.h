// The folder dialog: picks a folder from a directory list and a drive list, or makes a new one.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <string_view>

// The directory list of the folder dialog: the chain of folders from the root down to the current
// folder, then the current folder's sub-folders; activating an entry (double click, Enter) makes
// it the current folder.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The current folder: absolute, without a trailing "/" unless it is the root.
    std::string Directory() const { return directory_.toStdString(); }
    // Opens a folder; a folder that does not exist opens its nearest existing parent.
    void setDirectory(std::string_view folder);
    // Reads the sub-folders again.
    void Update();

signals:
    void Change();

protected:
    // Enter opens the current entry and goes no further: the dialog's default button must not
    // act on a folder the user only meant to open.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString directory_;
};

// The folder dialog "ﾌｫﾙﾀﾞ選択": a directory list with its label and drive list, OK, cancel and
// "ﾌｫﾙﾀﾞの作成". The caller reads the chosen folder from DList1 after OK.
class TFrmFld : public QDialog {
    Q_OBJECT

public:
    explicit TFrmFld(QWidget* parent = nullptr);

    TDirectoryListBox* DList1 = nullptr;
    QLabel* Label1 = nullptr;  // shows the current folder
    QComboBox* DriveCB1 = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"
    QPushButton* Button3 = nullptr;  // "ﾌｫﾙﾀﾞの作成"

    void Button3Click();

private:
    void DList1Change();
    void DriveCB1Change(int index);
};
