#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("OOO NPF PELK");
    QCoreApplication::setApplicationName("Terminal KV-612");
    QMainWindow w;
    w.show();
    return app.exec();
}
