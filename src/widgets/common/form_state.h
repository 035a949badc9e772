#pragma once

#include <QList>
#include <QPointer>
#include <functional>

class CustomTextField;
class QWidget;

// A form's validation on save: every CustomTextField inside `root` runs its
// validator (all of them, so every error shows at once, not only the first),
// plus any extra checks a form adds for its other controls. A failed
// validation scrolls to the first invalid control, from the top, and focuses it.
class FormState {
public:
    explicit FormState(QWidget* root);

    // True when every field and check passes.
    bool validate() const;
    // Clears every shown error.
    void reset() const;

    // An extra check, e.g. for a drop-down: returns true when valid and
    // shows its own error otherwise. `control` is focused when it is the
    // first invalid one.
    void addCheck(std::function<bool()> check, QWidget* control = nullptr);

    // Draws `control` (a combo box, a date field, ...) in the error style, or
    // back in its own.
    static void markInvalid(QWidget* control, bool invalid);
    // Scrolls to the topmost of `invalid` and focuses it.
    static void focusFirst(const QList<QWidget*>& invalid);

    QList<CustomTextField*> fields() const;

private:
    QPointer<QWidget> m_root;
    struct Check {
        std::function<bool()> check;
        QPointer<QWidget> control;
    };
    QList<Check> m_checks;
};
