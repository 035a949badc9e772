#include "widgets/common/app_window.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "widgets/common/navigator.h"

namespace {
QPointer<AppWindow>& current() {
    static QPointer<AppWindow> window;
    return window;
}
}  // namespace

AppWindow::AppWindow(QWidget* parent) : QWidget(parent), m_navigator(new Navigator(this)) {
    current() = this;
    setObjectName(QStringLiteral("appWindow"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setMinimumSize(kMinWidth, kMinHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_navigator);
}

AppWindow* AppWindow::instance() { return current(); }

void AppWindow::setUpWindow() {
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
    setWindowTitle(QStringLiteral("Quorvel - Sistema de Gestão"));
    show();
    qDebug().noquote() << "✅ Janela configurada";
}
