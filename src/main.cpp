#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quarvel"));
    window.resize(708, 479);
    window.show();
    return app.exec();
}
