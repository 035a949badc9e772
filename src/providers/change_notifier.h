#pragma once

#include <QObject>

// Base of the app-wide observable models: one signal, emitted after each change.
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();

protected:
    void notifyListeners() { emit changed(); }
};
