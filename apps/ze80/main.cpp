#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("見積ｿﾞﾙﾃ6"));
    QMainWindow frame;
    frame.setWindowTitle(QApplication::applicationName());
    frame.resize(800, 600);
    frame.show();
    return QApplication::exec();
}
