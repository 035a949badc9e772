#pragma once

#include "models/category.h"
#include "screens/categories/record_form.h"

// The edit form of one category: name, description and active flag. An
// emptied description keeps the stored one (the copy cannot clear a value).
class CategoryEditScreen : public RecordForm {
    Q_OBJECT
public:
    explicit CategoryEditScreen(Category category, std::function<void()> onSuccess = {},
                                QWidget* parent = nullptr);

    const Category& category() const { return m_category; }

    QCoro::Task<> _saveCategory();

protected:
    QCoro::Task<> save() override { return _saveCategory(); }

private:
    Category m_category;
};
