#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

class CustomTextField;
class FormState;
class OrderedJson;
class QLabel;
class QScrollArea;
class QStackedWidget;
class RegisterProgressBar;

// The sign-up that the login page offers: one frameless page with its own
// title strip, a brand panel and a form panel that walks through two steps,
// the owner's personal data and then the company's. Each step is sent when
// its button is pressed and its form is valid; the page moves on only when
// the backend accepts step 1, and a finished step 2 opens the main window
// as the only page.
class RegisterWizardScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterWizardScreen(QWidget* parent = nullptr);
    ~RegisterWizardScreen() override;

    // 0 = personal data, 1 = company data.
    int currentStep() const { return m_currentStep; }

private:
    struct Fields;

    QWidget* _buildWindowsLayout();
    QWidget* _buildBrandPanel();
    QWidget* _buildFormPanel();
    QWidget* _buildProgressHeader();
    QWidget* _buildFormContent();
    QWidget* _buildUserDataStep();
    QWidget* _buildCompanyDataStep();

    QCoro::Task<> _nextStep();
    void _previousStep();
    QCoro::Task<> _finishRegistration();
    void _showCurrentStep();

    OrderedJson _userData() const;
    OrderedJson _companyData() const;

    int m_currentStep = 0;
    std::unique_ptr<Fields> m_fields;
    std::unique_ptr<FormState> m_userForm;
    std::unique_ptr<FormState> m_companyForm;
    QStackedWidget* m_steps = nullptr;
    QScrollArea* m_userScroll = nullptr;
    QScrollArea* m_companyScroll = nullptr;
    RegisterProgressBar* m_progressBar = nullptr;
    QLabel* m_secondCircle = nullptr;
    QLabel* m_secondName = nullptr;
};
