#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/customer.h"
#include "services/customer_form_rules.h"

class CustomTextField;
class QComboBox;
class QLabel;
class QToolButton;

// "Data de Nascimento": shows the chosen day or a grey placeholder; a click
// (or Enter/Space when focused) opens the date picker.
class BirthDateField : public QWidget {
    Q_OBJECT
public:
    BirthDateField(const QString& placeholder, bool clearable, QWidget* parent = nullptr);

    std::optional<QDate> date() const { return m_date; }
    void setDate(const std::optional<QDate>& date);
    // Opens the picker; the day picked replaces the date, a cancel keeps it.
    void pick();

signals:
    void dateChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();

    QString m_placeholder;
    std::optional<QDate> m_date;
    QLabel* m_text = nullptr;
    QToolButton* m_clear = nullptr;
    bool m_picking = false;
};

// The controls of the customer form, filled from the customer being edited.
// The page and the side panel lay them out their own way and differ in
// labels, masks and checks, chosen by `variant`.
class CustomerFormFields : public QObject {
    Q_OBJECT
public:
    enum class Variant { Page, Panel };

    CustomerFormFields(Variant variant, const std::optional<Customer>& customer, QWidget* parent);

    Variant variant() const { return m_variant; }
    bool isEditing() const { return m_customer.has_value(); }
    const std::optional<Customer>& customer() const { return m_customer; }

    CustomTextField* name() const { return m_name; }
    CustomTextField* email() const { return m_email; }
    CustomTextField* phone() const { return m_phone; }
    CustomTextField* document() const { return m_document; }
    QWidget* typeBlock() const { return m_typeBlock; }  // "Tipo" caption and the choice
    QComboBox* typeChoice() const { return m_type; }
    QWidget* birthDateBlock() const { return m_birthBlock; }  // caption and the field
    BirthDateField* birthDate() const { return m_birthDate; }
    CustomTextField* address() const { return m_address; }
    CustomTextField* city() const { return m_city; }
    CustomTextField* state() const { return m_state; }
    CustomTextField* cep() const { return m_cep; }
    CustomTextField* creditLimit() const { return m_creditLimit; }

    QString documentType() const { return m_documentType; }
    void setDocumentType(const QString& type);

    // Runs every check and shows every message; true when all pass.
    bool validate();
    customer_form::Input input() const;

private:
    void applyDocumentType();
    CustomTextField* field(const QString& objectName, const QString& label, QWidget* parent);

    Variant m_variant;
    std::optional<Customer> m_customer;
    QString m_documentType = QStringLiteral("cpf");

    CustomTextField* m_name = nullptr;
    CustomTextField* m_email = nullptr;
    CustomTextField* m_phone = nullptr;
    CustomTextField* m_document = nullptr;
    QWidget* m_typeBlock = nullptr;
    QComboBox* m_type = nullptr;
    QWidget* m_birthBlock = nullptr;
    BirthDateField* m_birthDate = nullptr;
    CustomTextField* m_address = nullptr;
    CustomTextField* m_city = nullptr;
    CustomTextField* m_state = nullptr;
    CustomTextField* m_cep = nullptr;
    CustomTextField* m_creditLimit = nullptr;
};

class CustomerService;

namespace customer_form {

// Sends the record: an update when editing, else a create. Without a login
// token nothing is sent and it fails with "Token não encontrado".
QCoro::Task<> submit(CustomerService& service, bool editing, Customer record);

// Shows the message of a failed save: orange with a warning icon, or red
// with an error icon.
void showFailure(QWidget* context, const FailureReason& failure);

// The green message of a successful save.
void showSaved(QWidget* context, bool editing);

}  // namespace customer_form
