#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>

class SalesHistoryProvider;
class QComboBox;
class QPushButton;

// The history's "Filtros" sheet. Choosing a status sets the history's status
// filter at once (the list reloads only on "Aplicar" or the next load); the
// period row, "Limpar" and "Aplicar" close the sheet and say what to do.
class SalesHistoryFilterSheet : public QWidget {
    Q_OBJECT
public:
    enum class Choice { Apply, Clear, PickPeriod };

    explicit SalesHistoryFilterSheet(SalesHistoryProvider* history, QWidget* parent = nullptr);

    // Opens the sheet over `context`; none when it was closed with × or dismissed.
    static QCoro::Task<std::optional<Choice>> show(SalesHistoryProvider* history, QWidget* context);

    // The period row's text: "Selecionar período" or "Período: dd/MM - dd/MM".
    static QString periodText(const SalesHistoryProvider& history);

private:
    SalesHistoryProvider* m_history;
    QComboBox* m_status;
    QPushButton* m_period;
};
