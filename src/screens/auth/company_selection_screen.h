#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

#include "models/company.h"

class QLabel;
class QVBoxLayout;

// The companies of an account, offered when the backend answers a login with
// a request for a company choice. Picking one logs in again with the same
// credentials and that company, then opens the main window.
class CompanySelectionScreen : public QWidget {
    Q_OBJECT
public:
    CompanySelectionScreen(QList<Company> companies, bool isSuperAdmin, QString email,
                           QString password, QWidget* parent = nullptr);
    ~CompanySelectionScreen() override;

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }

    // The tap on a company card.
    QCoro::Task<> _selectCompany(Company company);

    // The label and colours (text, background) of a plan type's badge.
    struct PlanBadgeStyle {
        QString label;
        QColor text;
        QColor background;
    };
    static PlanBadgeStyle planBadgeStyle(const QString& planType);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildCompanyCard(const Company& company);
    QWidget* _buildPlanBadge(const QString& planType);
    void refresh();

    QList<Company> m_companies;
    bool m_isSuperAdmin;
    QString m_email;
    QString m_password;
    bool m_isLoading = false;
    std::optional<QString> m_error;

    QWidget* m_errorBox = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_progress = nullptr;
    QList<QWidget*> m_cards;
};
