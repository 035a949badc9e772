#include "platform/ui/window_shell.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

namespace window_shell {

void setSystemOverlayStyle(const QColor&) {}

void whenReady(QWidget* window, std::function<void()> setUp) {
    if (!QGuiApplication::primaryScreen()) throw std::runtime_error("nenhuma tela disponível");
    QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard, setUp = std::move(setUp)] {
        if (guard) setUp();
    });
}

}  // namespace window_shell
