#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>
#include <optional>

#include "models/customer.h"

class CustomerFormFields;
class CustomerService;
class LoadingButton;
class QPushButton;
class QStackedWidget;

// The customer form as a page of its own. Whoever pushed it receives true
// after a successful save, and no value when it is left otherwise.
class CustomerFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomerFormScreen(std::optional<Customer> customer = std::nullopt,
                                QWidget* parent = nullptr);
    ~CustomerFormScreen() override;

    bool isEditing() const;
    bool isSaving() const { return m_saving; }
    CustomerFormFields* fields() const { return m_fields; }

    QCoro::Task<> _saveCustomer();

    // Below this window width the form ends with a full-width save button.
    static constexpr int kNarrowWidth = 600;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildForm();
    void setSaving(bool saving);
    void updateNarrowButton();

    std::unique_ptr<CustomerService> m_service;
    CustomerFormFields* m_fields = nullptr;
    QStackedWidget* m_body = nullptr;
    QPushButton* m_saveAction = nullptr;
    LoadingButton* m_submit = nullptr;
    bool m_saving = false;
};
