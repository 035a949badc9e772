#include "widgets/common/leave_guard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSet>
#include <QWidget>
#include <algorithm>

#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/theme/app_theme.h"

namespace {

constexpr const char* kAskingProperty = "leaveQuestionUp";

// The page a navigator shows `widget` on (the page itself, or the frame
// around it), or null outside a navigator.
QWidget* navigatorPageOf(const QWidget* widget, Navigator** navigator = nullptr) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(w->parentWidget())) {
            if (navigator) *navigator = nav;
            return const_cast<QWidget*>(w);
        }
    }
    return nullptr;
}

// A form whose panel is already on its way out, or whose page left the
// stack, loses nothing more by the window closing.
bool stillHeld(const QWidget* form) {
    if (!form) return false;
    if (const ModalRoute* route = ModalRoute::enclosing(form)) return !route->isClosing();
    Navigator* navigator = nullptr;
    if (const QWidget* page = navigatorPageOf(form, &navigator)) return navigator->holds(page);
    return true;
}

QList<LeaveQuestion*> questionsWithin(const QWidget* root) {
    QList<LeaveQuestion*> found;
    if (!root) return found;
    found = root->findChildren<LeaveQuestion*>();
    // Later in the tree is in front (a panel opened over a page, a page
    // pushed over another): those ask first, then by rank.
    std::reverse(found.begin(), found.end());
    std::stable_sort(
        found.begin(), found.end(),
        [](const LeaveQuestion* a, const LeaveQuestion* b) { return a->rank() < b->rank(); });
    return found;
}

QCoro::Task<> leaveAfterAsking(QPointer<QWidget> from, QPointer<QWidget> holder,
                               std::function<void()> leave) {
    bool agreed = false;
    try {
        agreed = co_await confirmLeaving(holder.data());
    } catch (...) {
        agreed = false;
    }
    if (holder) holder->setProperty(kAskingProperty, false);
    if (agreed && from) leave();
}

}  // namespace

// --- LeaveQuestion ----------------------------------------------------------

LeaveQuestion::LeaveQuestion(QWidget* owner, Rank rank) : QObject(owner), m_rank(rank) {}

QWidget* LeaveQuestion::owner() const {
    return qobject_cast<QWidget*>(parent());
}

// --- FormLeaveGuard ---------------------------------------------------------

FormLeaveGuard::FormLeaveGuard(QWidget* form) : LeaveQuestion(form, Rank::Form) {
    setObjectName(QStringLiteral("formLeaveGuard"));
    for (CustomTextField* field : form->findChildren<CustomTextField*>()) {
        m_openingTexts.insert(field, field->text());
        if (!field->text().isEmpty()) m_filled.append(field);
    }
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
        if (button->isCheckable()) m_openingSwitches.insert(button, button->isChecked());
    // A choice made by hand counts; a list that fills in after opening
    // (the categories) does not.
    for (QComboBox* choice : form->findChildren<QComboBox*>())
        connect(choice, &QComboBox::activated, this, [this] { m_marked = true; });
}

bool FormLeaveGuard::hasUnsavedChanges() const {
    if (m_marked || (m_changedTest && m_changedTest())) return true;
    const QWidget* form = owner();
    if (!form) return false;
    // A field that came later (one more grid value) counts once it holds text.
    for (const CustomTextField* field : form->findChildren<CustomTextField*>()) {
        const auto opening = m_openingTexts.constFind(field);
        if (field->text() != (opening == m_openingTexts.cend() ? QString() : *opening)) return true;
    }
    // A field removed with its text in it took typed or stored work along.
    for (const QPointer<CustomTextField>& field : m_filled)
        if (!field) return true;
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        const auto opening = m_openingSwitches.constFind(button);
        if (opening != m_openingSwitches.cend() && button->isChecked() != *opening) return true;
    }
    return false;
}

bool FormLeaveGuard::needsAsking() const {
    if (m_savingTest && m_savingTest()) return false;
    return stillHeld(owner()) && hasUnsavedChanges();
}

QCoro::Task<bool> FormLeaveGuard::ask() {
    co_return co_await askDiscardChanges(owner());
}

// --- Asking -----------------------------------------------------------------

QCoro::Task<bool> askDiscardChanges(QWidget* context) {
    const QString title = QStringLiteral("Descartar alterações?");
    const QString text = QStringLiteral("Você tem alterações não salvas. Deseja sair sem salvar?");
    const QString stay = QStringLiteral("Continuar editando");
    const QString leave = QStringLiteral("Descartar");
    // Opens on "Continuar editando": a stray Enter keeps the work.
    const std::optional<bool> answer = co_await showConfirmationDialog(
        title, text, stay, leave, AppTheme::danger, context, QuestionFocus::Cancel);
    co_return answer == true;
}

QWidget* leaveHolder(const QWidget* widget) {
    if (!widget) return nullptr;
    if (ModalRoute* route = ModalRoute::enclosing(widget))
        return route->content() ? route->content() : route;
    if (QWidget* page = navigatorPageOf(widget)) return page;
    return widget->window();
}

bool leavingNeedsAsking(const QWidget* root) {
    const QList<LeaveQuestion*> questions = questionsWithin(root);
    return std::any_of(questions.begin(), questions.end(),
                       [](const LeaveQuestion* q) { return q->needsAsking(); });
}

QCoro::Task<bool> confirmLeaving(QWidget* root) {
    QList<QPointer<LeaveQuestion>> questions;
    for (LeaveQuestion* q : questionsWithin(root)) questions.append(q);
    for (const QPointer<LeaveQuestion>& question : questions) {
        // An earlier answer may have settled this one (its panel closed).
        if (!question || !question->needsAsking()) continue;
        if (!co_await question->ask()) co_return false;
    }
    co_return true;
}

void requestLeave(QWidget* from, std::function<void()> leave) {
    QWidget* holder = leaveHolder(from);
    if (!holder || !leavingNeedsAsking(holder)) {
        leave();
        return;
    }
    if (holder->property(kAskingProperty).toBool()) return;
    holder->setProperty(kAskingProperty, true);
    startDetached(
        leaveAfterAsking(QPointer<QWidget>(from), QPointer<QWidget>(holder), std::move(leave)),
        QStringLiteral("[LEAVE_GUARD]"));
}

void requestLeave(QWidget* from, const QVariant& result) {
    requestLeave(from, [from, result] { closeWithResult(from, result); });
}
