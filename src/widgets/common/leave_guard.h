#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class CustomTextField;
class QWidget;

// Something inside the window that must be asked about before what holds it
// goes: the work typed into a form, the open cart. Found by walking the
// widgets, so whatever holds one (a panel, a page, the window) asks it
// without knowing what it guards.
class LeaveQuestion : public QObject {
    Q_OBJECT
public:
    // When several ask, the lower rank asks first: the forms in front
    // before what lies behind them.
    enum class Rank { Form = 0, Window = 1 };

    explicit LeaveQuestion(QWidget* owner, Rank rank);

    Rank rank() const { return m_rank; }
    QWidget* owner() const;
    // Whether leaving now would lose something, so the question must be put.
    virtual bool needsAsking() const = 0;
    // Puts the question; true when the user agrees to leave.
    virtual QCoro::Task<bool> ask() = 0;

private:
    Rank m_rank;
};

// The work typed into one form since it opened: its texts, switches and
// choices. Installed by the form once it is filled; from then on every way
// out of it (Escape, "Cancelar", back, the panel's ✕, a click beside its
// panel, closing the window) asks "Descartar alterações?" while it holds
// changes, opening on "Continuar editando"; an untouched form goes at once.
class FormLeaveGuard : public LeaveQuestion {
    Q_OBJECT
public:
    // Watches `form` from now on: what it shows now is its opening state.
    explicit FormLeaveGuard(QWidget* form);

    // A change the texts and switches do not show (a picture uploaded, a
    // date picked). It stays until the form goes.
    void markChanged() { m_marked = true; }
    // The form's own tracking, asked as well (the product edit form counts
    // an edit even once it is typed back).
    void setChangedTest(std::function<bool()> test) { m_changedTest = std::move(test); }
    // While `test` holds (a save on its way), leaving asks nothing: what was
    // typed has gone to the backend, and no answer would call it back.
    void setSavingTest(std::function<bool()> test) { m_savingTest = std::move(test); }

    // Typed, switched or chosen since opening.
    bool hasUnsavedChanges() const;
    bool needsAsking() const override;
    QCoro::Task<bool> ask() override;

private:
    QHash<const CustomTextField*, QString> m_openingTexts;
    QHash<const QObject*, bool> m_openingSwitches;
    QList<QPointer<CustomTextField>> m_filled;  // the fields that opened holding text
    std::function<bool()> m_changedTest;
    std::function<bool()> m_savingTest;
    bool m_marked = false;
};

// The one question before a changed form is dropped: "Descartar alterações?",
// true on "Descartar"; "Continuar editando" (where it opens) or any other way
// out is false.
QCoro::Task<bool> askDiscardChanges(QWidget* context);

// What holds `widget` and goes as one when it is left: its sheet, panel or
// dialog, else its page, else its window.
QWidget* leaveHolder(const QWidget* widget);

// Whether leaving `root` (a panel, a page, the window) has anything to ask.
bool leavingNeedsAsking(const QWidget* root);
// Asks every question inside `root` that must be put, the topmost form
// first and the window's own last; true when all agree to leave. Questions
// that need no asking are skipped, so an untouched form answers at once.
QCoro::Task<bool> confirmLeaving(QWidget* root);

// "Cancelar", back and ✕ of a form: asks about what is typed in the panel,
// dialog or page that holds `from`, and closes it with `result` when the
// user agrees (at once when nothing was typed). A second request while the
// question is up is ignored.
void requestLeave(QWidget* from, const QVariant& result = {});
// The same, leaving by `leave` (run only while `from` is still there).
void requestLeave(QWidget* from, std::function<void()> leave);
