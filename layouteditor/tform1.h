#pragma once

// The design window of the report layout editor: the drawing surface on which a layout's objects are
// placed on the bands of a page.

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"

namespace layouteditor {

// The application title of the editor program.
inline constexpr char kApplicationTitle[] = "ﾚﾎﾟｰﾄ ｴﾃﾞｨﾀ 6";
// The window caption is this prefix and the layout's file name.
inline constexpr char kCaptionPrefix[] = "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : ";
inline constexpr char kUntitled[] = "無題";

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The layout being designed and the editor's run state; the window's controls are views of them.
    LayoutDocument Layout;
    EditorState State;

    QMenu* File1 = nullptr;    // ﾌｧｲﾙ
    QAction* Exit1 = nullptr;  // 終了

    void Exit1Click();
};

// The editor program: the application with the editor's title and the design window maximised,
// until the window closes. The command line is not read.
int RunEditor(int& argc, char** argv);

}  // namespace layouteditor
