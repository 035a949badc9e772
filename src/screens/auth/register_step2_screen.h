#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

class CustomTextField;
class FormState;
class OrderedJson;

// The company page of the two-page sign-up: sends step 2 with the session
// token of step 1; a finished sign-up opens the main window as the only page.
class RegisterStep2Screen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterStep2Screen(QWidget* parent = nullptr);
    ~RegisterStep2Screen() override;

private:
    QCoro::Task<> _handleFinishRegistration();
    void _goBackToStep1();
    OrderedJson _data() const;

    std::unique_ptr<FormState> m_form;
    CustomTextField* m_companyName;
    CustomTextField* m_tradeName;
    CustomTextField* m_cnpj;
    CustomTextField* m_companyEmail;
    CustomTextField* m_companyPhone;
    CustomTextField* m_address;
    CustomTextField* m_city;
    CustomTextField* m_state;
    CustomTextField* m_zipCode;
};
