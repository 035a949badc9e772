#pragma once

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class SalesHistoryModel;
class QComboBox;
class QPushButton;

// The history's "Filtros" sheet. Choosing a status sets the model's status
// filter at once (the list reloads only on "Aplicar" or the next load); the
// period row, "Limpar" and "Aplicar" close the sheet and say what to do.
class SalesHistoryFilterSheet : public QWidget {
    Q_OBJECT
public:
    enum class Choice { Apply, Clear, PickPeriod };

    explicit SalesHistoryFilterSheet(SalesHistoryModel* model, QWidget* parent = nullptr);

    // Opens the sheet over `context`; none when it was closed with × or dismissed.
    static QCoro::Task<std::optional<Choice>> show(SalesHistoryModel* model, QWidget* context);

    // The period row's text: "Selecionar período" or "Período: dd/MM - dd/MM".
    static QString periodText(const SalesHistoryModel& model);

private:
    SalesHistoryModel* m_model;
    QComboBox* m_status;
    QPushButton* m_period;
};
