#pragma once

#include <QList>
#include <QStringList>

#include "screens/categories/record_form.h"

class QPushButton;
class QToolButton;
class QVBoxLayout;

// The new-grid form: name, description, 1 to 20 value fields (two empty ones
// at the start) and the active flag. After a save it calls `onSuccess` when
// given (the side panel closes with true), else it closes its own page with true.
class GridAddScreen : public RecordForm {
    Q_OBJECT
public:
    static constexpr int kMaxValues = 20;

    explicit GridAddScreen(std::function<void()> onSuccess = {}, QWidget* parent = nullptr);

    QList<CustomTextField*> valueFields() const;
    QPushButton* addValueButton() const { return m_addValue; }
    // The remove button of the field at `position`; null with a single field.
    QToolButton* removeButton(int position) const;

    void _addValueField();
    void _removeValueField(int position);
    QCoro::Task<> _saveGrid();

protected:
    QCoro::Task<> save() override { return _saveGrid(); }

private:
    struct ValueRow {
        QWidget* row;
        CustomTextField* field;
        QToolButton* remove;
    };
    QWidget* buildValuesBlock();
    void redrawValues();
    QStringList valueTexts() const;
    std::optional<QString> valueError(const CustomTextField* field) const;

    QList<ValueRow> m_values;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_addValue = nullptr;
};
