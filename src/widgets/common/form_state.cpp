/*
 * Validates a form at save: each call gathers the root's CustomTextField children anew, runs every
 * field's validator and the registered checks, and collects the controls that failed. focusFirst
 * picks the topmost, leftmost visible one of these and hands it to
 * desktop_manners::revealAndFocus. markInvalid restyles one control through its "error" property.
 */
#include "widgets/common/form_state.h"

#include <QStyle>
#include <QWidget>

#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"

FormState::FormState(QWidget* root) : m_root(root) {}

QList<CustomTextField*> FormState::fields() const {
    // A destroyed root clears the guarded pointer, so the form then has no fields.
    if (!m_root) return {};
    return m_root->findChildren<CustomTextField*>();
}

bool FormState::validate() const {
    QList<QWidget*> invalid;
    for (CustomTextField* field : fields())
        if (!field->validate()) invalid.append(field->editor());
    for (const Check& c : m_checks)
        if (!c.check() && c.control) invalid.append(c.control);
    const bool valid = invalid.isEmpty();
    // A check without a control of its own fails without moving the focus.
    bool checksPassed = true;
    for (const Check& c : m_checks)
        if (!c.control && !c.check()) checksPassed = false;
    focusFirst(invalid);
    return valid && checksPassed;
}

void FormState::focusFirst(const QList<QWidget*>& invalid) {
    QWidget* first = nullptr;
    QPoint firstAt;
    for (QWidget* w : invalid) {
        // Null entries and controls hidden within their window are skipped, so focus never lands
        // on an unseen control.
        if (!w || !w->isVisibleTo(w->window())) continue;
        const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
        // Window coordinates are ordered by row, then column: (300, 40) wins over (10, 50).
        if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
            first = w;
            firstAt = at;
        }
    }
    if (first) desktop_manners::revealAndFocus(first);
}

void FormState::markInvalid(QWidget* control, bool invalid) {
    // An unchanged state returns early and skips the repolish.
    if (!control || control->property("error").toBool() == invalid) return;
    control->setProperty("error", invalid);
    // Style sheets read properties only when the widget is polished again.
    control->style()->unpolish(control);
    control->style()->polish(control);
    control->update();
}

void FormState::reset() const {
    for (CustomTextField* field : fields()) field->resetValidation();
}

void FormState::addCheck(std::function<bool()> check, QWidget* control) {
    m_checks.append({std::move(check), control});
}
