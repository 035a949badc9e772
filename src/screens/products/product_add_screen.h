#pragma once

#include "screens/products/product_form_screen.h"

// The new-product form. Inside the stock side panel it is given `onSuccess`,
// called once after a product was created; opened as a page without it, it
// closes itself with true instead.
class ProductAddScreen : public ProductFormScreen {
    Q_OBJECT
public:
    explicit ProductAddScreen(std::function<void()> onSuccess = {}, QWidget* parent = nullptr);

    QCoro::Task<> _createProduct();
    QCoro::Task<> _submit() override { return _createProduct(); }

protected:
    QString titleText() const override;
    QString headerTitle() const override;
    QString headerSubtitle() const override;
    QString mainButtonText() const override;
    QDate expiryOpeningDay() const override;

private:
    void _initializeDefaults();
};
