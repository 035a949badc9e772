#pragma once

#include <QList>
#include <QPointer>
#include <functional>

class CustomTextField;
class QWidget;

// A form's validation on save: every CustomTextField inside `root` runs its
// validator (all of them, so every error shows at once, not only the first),
// plus any extra checks a form adds for its other controls.
class FormState {
public:
    explicit FormState(QWidget* root);

    // True when every field and check passes.
    bool validate() const;
    // Clears every shown error.
    void reset() const;

    // An extra check, e.g. for a drop-down: returns true when valid and
    // shows its own error otherwise.
    void addCheck(std::function<bool()> check);

    QList<CustomTextField*> fields() const;

private:
    QPointer<QWidget> m_root;
    QList<std::function<bool()>> m_checks;
};
