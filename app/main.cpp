// Entry point of the player.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("VexaPlayerV6");
    window.show();
    return app.exec();
}
