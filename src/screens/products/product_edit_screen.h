#pragma once

#include "screens/products/product_form_screen.h"

// The edit form of one product. Inside the stock side panel it is given
// `onSuccess`, called once after a successful save; without it the page
// closes itself with true. Leaving a changed form asks first.
class ProductEditScreen : public ProductFormScreen {
    Q_OBJECT
public:
    explicit ProductEditScreen(Product product, std::function<void()> onSuccess = {},
                               QWidget* parent = nullptr);

    QCoro::Task<> _saveProduct();
    QCoro::Task<> _submit() override { return _saveProduct(); }

protected:
    QString titleText() const override;
    QString headerTitle() const override;
    QString headerSubtitle() const override;
    QString mainButtonText() const override;
    QDate expiryOpeningDay() const override;
    void refreshState() override;
};
