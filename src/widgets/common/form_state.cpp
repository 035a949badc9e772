#include "widgets/common/form_state.h"

#include <QWidget>

#include "widgets/common/custom_text_field.h"

FormState::FormState(QWidget* root) : m_root(root) {}

QList<CustomTextField*> FormState::fields() const {
    if (!m_root) return {};
    return m_root->findChildren<CustomTextField*>();
}

bool FormState::validate() const {
    bool valid = true;
    for (CustomTextField* field : fields()) valid = field->validate() && valid;
    for (const auto& check : m_checks) valid = check() && valid;
    return valid;
}

void FormState::reset() const {
    for (CustomTextField* field : fields()) field->resetValidation();
}

void FormState::addCheck(std::function<bool()> check) {
    m_checks.append(std::move(check));
}
