#include "widgets/common/reader_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include "widgets/common/modal_route.h"
#include "widgets/common/snack_bar.h"

namespace reader_keys {
namespace {

const char kTakesCodes[] = "quorvelTakesCodes";

bool isPrintable(const QKeyEvent* key) {
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           !(key->modifiers() & ~Qt::KeypadModifier);
}

bool isField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

void refuse(QWidget* context, const QString& code) {
    showWarningMessage(context,
                       QStringLiteral("Código \"%1\" não foi adicionado: feche a janela aberta e "
                                      "escaneie de novo.")
                           .arg(code),
                       6000);
}

class Watcher : public QObject {
public:
    using QObject::QObject;

    quint64 currentRun() const { return m_length > 0 ? m_run : 0; }

protected:
    // Watched on the window, where each key arrives once, before any
    // control has seen it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const ulong at = key->timestamp();
        const bool quick = m_length > 0 && at != 0 && m_lastAt != 0 && at >= m_lastAt &&
                           at - m_lastAt <= ulong(kRunGapMs) && !key->isAutoRepeat();
        const bool printable = isPrintable(key);
        const bool enter = isEnter(key);
        if (printable && !quick) {
            m_run = ++m_serial;
            m_length = 0;
            m_code.clear();
        }
        const quint64 run = m_run;
        const QString code = printable ? m_code + key->text() : m_code;
        if (printable) {
            ++m_length;
            m_code = code;
            m_lastAt = at;
        } else {
            m_length = 0;
            m_code.clear();
        }
        if (!printable && !(enter && quick)) return false;

        QWidget* focus = QApplication::focusWidget();
        ModalRoute* route = focus ? ModalRoute::enclosing(focus) : nullptr;
        if (!route || route->options().takesCodes) return false;
        if (quick && run == route->readerRunAtOpen()) {
            // Begun before the modal showed: the modal takes none of it.
            QWidget* under = route->previousFocus();
            if (under && under->property(kTakesCodes).toBool() && under->isEnabled() &&
                under->window() == focus->window()) {
                QCoreApplication::sendEvent(under, key);
                return true;
            }
            if (enter && m_refusedRun != run) {
                m_refusedRun = run;
                refuse(route, code);
            }
            return true;
        }
        if (printable || code.size() < kCodeLength) return false;
        // A reader's Enter in a field of the modal made for codes ends the
        // code there, which the seller sees (a barcode field moves on).
        // Anywhere else, a money or document field included, it would answer
        // the modal's question with what the reader typed: it presses
        // nothing, and the code is named.
        if (isField(focus) && focus->property(kTakesCodes).toBool()) return false;
        refuse(route, code);
        return true;
    }

private:
    quint64 m_serial = 0;
    quint64 m_run = 0;
    quint64 m_refusedRun = 0;
    int m_length = 0;
    QString m_code;
    ulong m_lastAt = 0;
};

QPointer<Watcher>& watcher() {
    static QPointer<Watcher> installed;
    return installed;
}

}  // namespace

void install(QApplication* app) {
    if (watcher() || !app) return;
    watcher() = new Watcher(app);
    app->installEventFilter(watcher());
}

quint64 currentRun() {
    return watcher() ? watcher()->currentRun() : 0;
}

void takesCodes(QWidget* field) {
    if (field) field->setProperty(kTakesCodes, true);
}

}  // namespace reader_keys
