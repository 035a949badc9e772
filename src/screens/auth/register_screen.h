#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

class CustomTextField;
class FormState;

// The single-page sign-up: name, e-mail, the company's name and a password;
// one request creates the account and signs the owner in.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget* parent = nullptr);
    ~RegisterScreen() override;

private:
    QCoro::Task<> _handleRegister();

    std::unique_ptr<FormState> m_form;
    CustomTextField* m_name;
    CustomTextField* m_email;
    CustomTextField* m_companyName;
    CustomTextField* m_password;
    CustomTextField* m_confirmation;
};
