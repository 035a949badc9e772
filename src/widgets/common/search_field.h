#pragma once

#include <QLineEdit>

class QAction;

// The search line of a list: the list toolbar's look (Variant::SearchField),
// one height, a magnifier at its start and a × at its end while it holds text.
// The × empties the field as typing would: textEdited with an empty text,
// then cleared().
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    SearchField(const QString& objectName, const QString& placeholder, QWidget* parent);

    // The ×, named "<objectName>Clear"; shown only while the field holds text.
    QAction* clearAction() const { return m_clear; }

signals:
    void cleared();

private:
    QAction* m_clear;
};
