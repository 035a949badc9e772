#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "utils/ordered_json.h"

class CustomTextField;
class FormState;
class QComboBox;
class QLabel;
class QWidget;

// One row of the user form's level table.
struct UserLevelEntry {
    QString type;         // sent as "user_type"
    QString name;         // label in the selector
    int level = 0;        // the backend's number: 1 owner ... 7 viewer
    QString description;  // shown in the side panel's level box
};

namespace user_form {

// The seven company levels, highest first.
QList<UserLevelEntry> loadUserLevels();
// Look-ups by type: the first entry with that type, or the fallback.
int levelOf(const QList<UserLevelEntry>& levels, const QString& type);          // 0
QString levelNameOf(const QList<UserLevelEntry>& levels, const QString& type);  // "Desconhecido"
QString panelDescriptionOf(const QList<UserLevelEntry>& levels,
                           const QString& type);  // "Sem descrição"
// The page's longer text of what a type may do ("Permissões não definidas.").
QString pageDescriptionOf(const QString& type);

// Field rules, checked on save only. No value: valid.
std::optional<QString> nameError(const QString& text);
std::optional<QString> emailError(const QString& text);
std::optional<QString> passwordError(const QString& text, bool creating);
std::optional<QString> confirmationError(const QString& text);

// The request body, keys in the backend's order; "password" only when
// creating or when one was typed.
OrderedJson buildBody(const QString& name, const QString& email, const QString& userType,
                      const QString& password, bool creating);

// What a save came to: saved, and the message to show (green or red).
struct SaveOutcome {
    bool saved = false;
    QString message;
};
// Creates the user, or updates the one with `userId` when editing; never
// throws. An edit of a record without a usable id sends nothing.
QCoro::Task<SaveOutcome> submit(bool editing, std::optional<qint64> userId, OrderedJson body);

}  // namespace user_form

// The controls both presentations of the user form share: name, e-mail,
// type selector with its level box, password and (when creating) its
// confirmation, filled from the record being edited. Each presentation lays
// them out its own way.
class UserFormFields : public QObject {
    Q_OBJECT
public:
    using DescriptionOf = std::function<QString(const QString& type)>;
    using MayAssign = std::function<bool(const QString& type)>;

    // `offeredTypes`: the types the selector lists, in table order;
    // `mayAssign`: whether the editor may save a user with a type (the
    // record's own type may be one the selector does not list).
    UserFormFields(const std::optional<OrderedJson>& user, QStringList offeredTypes,
                   MayAssign mayAssign, DescriptionOf descriptionOf, QWidget* parent);
    ~UserFormFields() override;

    bool isEditing() const { return m_user.has_value(); }
    const std::optional<OrderedJson>& user() const { return m_user; }
    // The record's "id", when it is a whole number.
    std::optional<qint64> userId() const;
    const QList<UserLevelEntry>& levels() const { return m_levels; }

    CustomTextField* nameField() const { return m_name; }
    CustomTextField* emailField() const { return m_email; }
    CustomTextField* passwordField() const { return m_password; }
    CustomTextField* confirmationField() const { return m_confirmation; }  // null when editing
    QWidget* typeSelectorBlock() const { return m_typeBlock; }  // caption, selector, error
    QComboBox* typeSelector() const { return m_typeSelector; }
    QWidget* levelBox() const { return m_levelBox; }

    std::optional<QString> selectedType() const { return m_selectedType; }

    // Runs every rule and shows every error; true when all pass.
    bool validate();
    bool passwordsDiffer() const;
    OrderedJson body() const;
    // Checks the form (showing its errors, and the passwords message in
    // `messageContext`) and, when it passes, saves it; none when nothing
    // was sent.
    std::optional<QCoro::Task<user_form::SaveOutcome>> submit(QWidget* messageContext);

private:
    void buildTypeSelector(QWidget* parent);
    void buildLevelBox(QWidget* parent);
    void refreshLevelBox();
    bool checkType();

    std::optional<OrderedJson> m_user;
    QList<UserLevelEntry> m_levels;
    QStringList m_offered;
    MayAssign m_mayAssign;
    DescriptionOf m_descriptionOf;
    std::optional<QString> m_selectedType;

    CustomTextField* m_name = nullptr;
    CustomTextField* m_email = nullptr;
    CustomTextField* m_password = nullptr;
    CustomTextField* m_confirmation = nullptr;
    QWidget* m_typeBlock = nullptr;
    QComboBox* m_typeSelector = nullptr;
    QLabel* m_typeError = nullptr;
    QWidget* m_levelBox = nullptr;
    QLabel* m_levelName = nullptr;
    QLabel* m_levelNumber = nullptr;
    QLabel* m_levelDescription = nullptr;
};
