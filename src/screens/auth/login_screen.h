#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

class CustomTextField;
class FormState;
class LoadingButton;
class QLabel;

// The page on which a user signs in: a black title strip of its own, the
// brand panel on the green background and the sign-in form. A login that
// asks for a company choice replaces this page by the company list; one that
// signs in replaces it by the main window.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);
    ~LoginScreen() override;

    // The vendor's password-recovery page.
    static QString recoveryAddress();

    // The press of "Entrar".
    QCoro::Task<> _handleLogin();
    // "Esqueci minha senha": the recovery page in the browser, or the dialog.
    QCoro::Task<> _openPasswordRecovery();
    QCoro::Task<> _showRecoveryDialog();
    void _tryAlternativeLaunch();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildWindowsLayout();
    QWidget* _buildTitleStrip(QWidget* parent);
    QWidget* _buildBrandPanel(QWidget* parent);
    QWidget* _buildFormPanel(QWidget* parent);
    QWidget* _buildFeatureItem(const QString& icon, const QString& title, const QString& subtitle,
                               QWidget* parent);
    void onAuthChanged();

    CustomTextField* m_email = nullptr;
    CustomTextField* m_password = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_errorText = nullptr;
    LoadingButton* m_loginButton = nullptr;
    std::unique_ptr<FormState> m_form;
    bool m_loginRunning = false;
};
