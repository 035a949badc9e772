#pragma once

#include <QWidget>
#include <optional>

#include "utils/date_time.h"

class QLabel;
class QPushButton;

// The line above a list's rows after a load failed and left them in place:
// "Não foi possível atualizar — mostrando os dados de 14:32." and a
// "Tentar novamente" that asks the list to load again. Hidden while the rows
// are the newest the backend gave. It takes its own room across the top of
// `parent`: the rows start below it while it shows. The list's provider
// knows the time (`keptSince()`); the screen hands it over on each redraw.
class KeptRowsNotice : public QWidget {
    Q_OBJECT
public:
    // `name` prefixes the object names: "<name>" for the notice,
    // "<name>Text" and "<name>Retry" for its parts.
    explicit KeptRowsNotice(const QString& name, QWidget* parent = nullptr);

    // Shown for rows that arrived at `since`; hidden for none.
    void showKeptSince(const std::optional<DateTime>& since);

    QLabel* text() const { return m_text; }
    QPushButton* retryButton() const { return m_retry; }

signals:
    void retryRequested();

private:
    QLabel* m_text;
    QPushButton* m_retry;
};
