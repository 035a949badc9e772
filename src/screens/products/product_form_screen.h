#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/product.h"
#include "models/product_form.h"

class CircularProgressIndicator;
class CustomTextField;
class FormLeaveGuard;
class LoadingButton;
class ProductImage;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class ToggleSwitch;

// The body the new-product and product edit forms share: nine sections of
// fields, the picture section, the scan buttons, the expiry picker and the
// bottom bar. The two forms differ in their title, checks, change tracking,
// leave confirmation and save (see ProductAddScreen, ProductEditScreen).
class ProductFormScreen : public QWidget {
    Q_OBJECT
public:
    ~ProductFormScreen() override;

    product_form::Mode mode() const { return m_mode; }
    // The form's values as they stand.
    product_form::Values values() const;
    const std::optional<QString>& _uploadedImagePath() const { return m_photoPath; }
    bool isSaving() const { return m_saving; }
    bool isUploading() const { return m_uploading; }
    // The edit form has been changed since it opened (the new-product form never counts as
    // changed).
    bool isChanged() const { return m_changed; }

    QCoro::Task<> _selectAndUploadImage();
    QCoro::Task<> _removeImage();
    QCoro::Task<> _scanBarcode();
    QCoro::Task<> _scanAddressBarcode();
    QCoro::Task<> _pickExpiryDate();
    // Runs the save of the form ("Criar Produto" or "Salvar Alterações").
    virtual QCoro::Task<> _submit() = 0;

    // "Cancelar": leaves with no result, after asking when something was typed.
    void _cancel();

    // "Today" for the expiry picker (tests fix it).
    static void setTodayForTesting(std::optional<QDate> today);

protected:
    ProductFormScreen(product_form::Mode mode, std::optional<Product> original,
                      std::function<void()> onSuccess, QWidget* parent);

    // Fills the fields (before the change tracking starts) and builds the page.
    void build(const product_form::Values& start);
    // Validates every field; true when all pass.
    bool validateAll();
    void setSaving(bool saving);
    void markChanged();
    // After a successful save: the callback, or the page closes with true.
    void finishWithSuccess();
    static QDate today();

    const std::optional<Product>& original() const { return m_original; }
    LoadingButton* mainButton() const { return m_main; }

    virtual QString titleText() const = 0;
    virtual QString headerTitle() const = 0;
    virtual QString headerSubtitle() const = 0;
    virtual QString mainButtonText() const = 0;
    // The expiry picker's opening day.
    virtual QDate expiryOpeningDay() const = 0;
    // Redraws what depends on the changed and saving marks.
    virtual void refreshState();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTitleBar();
    QWidget* buildBody();
    QWidget* buildFooter();
    QWidget* _buildUnifiedSection(const QString& title, const QString& icon, QWidget* content);
    QWidget* _buildImageSection();
    QWidget* _buildSwitchTile(const QString& title, const QString& subtitle, const QString& icon,
                              bool on, const QString& objectName, bool* target);
    QToolButton* suffixButton(const QString& icon, const QString& tooltip, const QString& name);
    CustomTextField* makeField(const QString& name, const QString& label, const QString& hint,
                               bool selectAllOnClick, bool large, int lines = 1);
    void _setupTextCapitalization();
    void _setupChangeListeners();
    // Enter in a one-line field moves to the next field: a barcode reader
    // ends its code with Enter, and a half-filled product must not be saved
    // by it. Only the save button (clicked, or Enter on it) saves.
    void _setupEnterMovesOn();
    // The text fields in screen order.
    QList<CustomTextField*> textFields() const;
    void refreshCategories();
    void refreshImageSection();
    void refreshExpiryClear();

protected:
    product_form::Mode m_mode;
    std::optional<Product> m_original;
    std::function<void()> m_onSuccess;

    CustomTextField* m_name = nullptr;
    CustomTextField* m_description = nullptr;
    CustomTextField* m_barcode = nullptr;
    CustomTextField* m_purchasePrice = nullptr;
    CustomTextField* m_salePrice = nullptr;
    CustomTextField* m_stock = nullptr;
    CustomTextField* m_minStock = nullptr;
    CustomTextField* m_maxStock = nullptr;
    CustomTextField* m_location = nullptr;
    CustomTextField* m_weight = nullptr;
    CustomTextField* m_dimensions = nullptr;
    CustomTextField* m_expiry = nullptr;
    CustomTextField* m_batch = nullptr;
    CustomTextField* m_notes = nullptr;
    QComboBox* m_category = nullptr;
    QToolButton* m_expiryClear = nullptr;

    std::optional<qint64> m_categoryId;
    bool m_isActive = true;
    bool m_isKit = false;
    bool m_hasGrid = false;
    std::optional<QString> m_photoPath;
    bool m_saving = false;
    bool m_uploading = false;
    bool m_changed = false;
    bool m_tracking = false;
    // Asks before typed work is dropped, whichever way the form is left.
    FormLeaveGuard* m_leaveGuard = nullptr;
    // What the normalised fields held when the form opened: a field left as
    // it was is not rewritten when the focus leaves it.
    QHash<const CustomTextField*, QString> m_openingTexts;

    QWidget* m_banner = nullptr;
    QToolButton* m_titleSave = nullptr;
    CircularProgressIndicator* m_titleSaveSpinner = nullptr;
    QPushButton* m_cancel = nullptr;
    LoadingButton* m_main = nullptr;
    ProductImage* m_picture = nullptr;
    QWidget* m_noPicture = nullptr;
    LoadingButton* m_pictureAdd = nullptr;
    QPushButton* m_pictureRemove = nullptr;
    QLabel* m_uploadingLine = nullptr;
};
