#pragma once

#include "screens/categories/record_form.h"

// The new-category form. After a save it calls `onSuccess` when given (the
// side panel closes with true), else it closes its own page with true.
class CategoryAddScreen : public RecordForm {
    Q_OBJECT
public:
    explicit CategoryAddScreen(std::function<void()> onSuccess = {}, QWidget* parent = nullptr);

    QCoro::Task<> _saveCategory();

protected:
    QCoro::Task<> save() override { return _saveCategory(); }
};
