#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

class CustomTextField;
class FormState;
class OrderedJson;

// The personal-data page of the two-page sign-up. An accepted step 1 pushes
// the company page on top of it; what was typed here stays underneath.
class RegisterStep1Screen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterStep1Screen(QWidget* parent = nullptr);
    ~RegisterStep1Screen() override;

private:
    QCoro::Task<> _handleNextStep();
    OrderedJson _data() const;

    std::unique_ptr<FormState> m_form;
    CustomTextField* m_name;
    CustomTextField* m_email;
    CustomTextField* m_phone;
    CustomTextField* m_password;
    CustomTextField* m_confirmation;
    CustomTextField* m_address;
    CustomTextField* m_city;
    CustomTextField* m_state;
    CustomTextField* m_zipCode;
};
