// The baseline of bench/login_page_memory.sh: the least a Qt Widgets program
// does to show a window of the program's opening size, titled so that the
// script finds it ("Bare - ...").
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare - Sistema de Gestão"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
