#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/customer.h"

class CircularProgressIndicator;
class CustomerFormFields;
class CustomerService;
class QPushButton;
class SidePanelRoute;
struct SidePanelOptions;

// How the customer area's panels open over `area` (the window when null):
// `width` px wide, sliding in by their own width over a dimmed page that a
// click closes at once, the result told once they are off the screen.
SidePanelOptions customerPanelOptions(QWidget* area, int width, const QString& objectName);

// The customer form as a 500 px panel at the right edge of the area that
// opened it. After a successful save it calls `onSaved`, slides out and then
// calls `onClose`; closed by the user it slides out and calls `onClose` only.
class CustomerSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 500;

    CustomerSidebar(std::optional<Customer> customer, std::function<void()> onClose,
                    std::function<void()> onSaved, QWidget* parent = nullptr);
    ~CustomerSidebar() override;

    bool isEditing() const;
    bool isSaving() const { return m_saving; }
    CustomerFormFields* fields() const { return m_fields; }

    QCoro::Task<> _saveCustomer();
    // Slides out, then calls onClose.
    void closePanel();
    // "Fechar" and "Cancelar": asks first when something was typed, then closes.
    void leavePanel();

private:
    QWidget* buildHeader();
    QWidget* buildForm();
    QWidget* buildFooter();
    QWidget* _buildSectionTitle(const QString& icon, const QString& title, QWidget* parent);
    void setSaving(bool saving);

    std::unique_ptr<CustomerService> m_service;
    std::function<void()> m_onClose;
    std::function<void()> m_onSaved;
    CustomerFormFields* m_fields = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    bool m_saving = false;
    bool m_closeReported = false;
};

// Opens the panel over `area` (the customers section): it slides in from the
// area's right edge over 300 ms above a half-black scrim. A click on the
// scrim removes the panel at once. Either way `onClose` runs once it is gone.
SidePanelRoute* openCustomerSidebar(QWidget* area, std::optional<Customer> customer,
                                    std::function<void()> onClose, std::function<void()> onSaved);
