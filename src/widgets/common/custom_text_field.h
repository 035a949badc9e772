#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/common/input_formatter.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVariantAnimation;

// The labelled, outlined text field of every form: the label rests inside the
// outline and floats onto the border while the field has focus or text; a
// validator's error shows in red under the field until the next validation
// passes. The prefix slot is always there, so texts line up with or without
// an icon. Single-line fields (maxLines 1) edit through a QLineEdit, taller
// ones through a QPlainTextEdit.
class CustomTextField : public QWidget {
    Q_OBJECT
public:
    enum class KeyboardType { Text, Name, EmailAddress, Phone, Number, Decimal, StreetAddress };
    // Returns the error text, or nothing when the text is valid.
    using Validator = std::function<std::optional<QString>(const QString& text)>;

    struct Options {
        QString label{};
        QString hint{};             // placeholder while empty and focused
        QString prefixIcon{};       // icon name (AppIcons); empty keeps an empty slot
        QString prefixText{};       // a text in the slot instead of an icon (e.g. "R$ ")
        QWidget* suffix = nullptr;  // a button at the end; the field takes it
        KeyboardType keyboardType = KeyboardType::Text;  // input-method hint only
        bool obscureText = false;
        bool enabled = true;
        int maxLines = 1;
        std::optional<int> maxLength{};
        QList<InputFormatter> inputFormatters{};
        Validator validator{};
        std::function<void(const QString&)> onChanged{};  // user edits only
        std::function<void()> onTap{};
        bool readOnly = false;
        bool isLarge = false;
    };

    explicit CustomTextField(Options options, QWidget* parent = nullptr);
    explicit CustomTextField(const QString& label, QWidget* parent = nullptr);
    ~CustomTextField() override;

    QString text() const;
    // Set by the program: no input filter runs and onChanged is not called.
    void setText(const QString& text);
    void clear() { setText(QString()); }

    // Runs the validator on the current text and shows or clears its error.
    bool validate();
    void resetValidation();
    std::optional<QString> errorText() const { return m_error; }
    void setErrorText(const std::optional<QString>& error);
    bool hasError() const { return m_error.has_value(); }

    QString label() const { return m_options.label; }
    void setLabel(const QString& label);
    void setHint(const QString& hint);
    void setValidator(Validator validator) { m_options.validator = std::move(validator); }
    void setOnChanged(std::function<void(const QString&)> f) { m_options.onChanged = std::move(f); }
    void setOnTap(std::function<void()> onTap) { m_options.onTap = std::move(onTap); }
    void setInputFormatters(QList<InputFormatter> formatters);

    bool obscureText() const { return m_options.obscureText; }
    void setObscureText(bool obscure);
    bool isReadOnly() const { return m_options.readOnly; }
    void setReadOnly(bool readOnly);
    bool isLarge() const { return m_options.isLarge; }

    // Replaces the suffix (the field takes `suffix`; null removes it).
    void setSuffix(QWidget* suffix);
    QWidget* suffix() const { return m_suffix; }
    // Puts a show/hide button in the suffix that toggles obscureText.
    QToolButton* addObscureToggle();

    QLineEdit* lineEdit() const { return m_lineEdit; }             // null when multi-line
    QPlainTextEdit* plainTextEdit() const { return m_plainEdit; }  // null when single-line
    QWidget* editor() const;

    // The label is floating (focus or text).
    bool isLabelFloating() const;

signals:
    void textChanged(const QString& text);  // any change, by the user or the program
    void textEdited(const QString& text);   // user changes, after the input filters
    void returnPressed();
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildEditor();
    void applyStyle();
    void applyEditorSheet();
    void updatePrefix();
    void onEditorTextChanged();
    void onUserEdited();
    void installLatePlainHook(QList<InputFormatter> formatters);
    void listenToPlainEdit();
    void updateFloat();
    void updatePlaceholder();
    int boxHeight() const;
    QRectF outlineRect() const;
    QFont labelFont(qreal floatProgress) const;

    Options m_options;
    QWidget* m_box = nullptr;
    QLabel* m_prefix = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QPlainTextEdit* m_plainEdit = nullptr;
    QWidget* m_suffix = nullptr;
    QLabel* m_errorLabel = nullptr;
    QVariantAnimation* m_float = nullptr;
    InputFormatterHook* m_formatterHook = nullptr;
    PlainTextFormatterHook* m_plainHook = nullptr;
    QMetaObject::Connection m_plainListener;
    std::optional<QString> m_error;
    QString m_lastText;
    bool m_settingText = false;
    bool m_userEditPending = false;
    bool m_focused = false;
    bool m_hintShown = false;
    bool m_hovered = false;
};
