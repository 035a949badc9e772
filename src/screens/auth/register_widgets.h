#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/common/custom_text_field.h"

class ChangeNotifier;
class LoadingButton;
class Navigator;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Pieces shared by the sign-up pages.
namespace register_ui {

// Widest column of the single pages.
inline constexpr int kPageColumnWidth = 640;

// A plain-text label, wrapping.
QLabel* text(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
             Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);
// The product logo at `size` pixels square.
QLabel* logo(int size, QWidget* parent = nullptr);
// A flat text button in `colour`, optionally led by an icon.
QPushButton* textButton(const QString& text, int pixelSize, QFont::Weight weight,
                        const QColor& colour, const QString& icon = {}, int iconSize = 0,
                        QWidget* parent = nullptr);
// "Já tem uma conta? " and the "Fazer login" button, centred.
QWidget* loginRow(std::function<void()> onLogin, QWidget* parent = nullptr);

// One CustomTextField of a sign-up form.
struct FieldSpec {
    const char* objectName;
    QString label;
    QString icon;
    CustomTextField::KeyboardType keyboard = CustomTextField::KeyboardType::Text;
    CustomTextField::Validator validator{};
    QString hint{};
    int maxLines = 1;
    QList<InputFormatter> formatters{};
    bool password = false;  // hidden text with an eye button
};
CustomTextField* field(const FieldSpec& spec, QWidget* parent = nullptr);
// The "Senha" field, and the "Confirmar senha" field that must repeat what
// `password` holds; both hide their text behind an eye button.
CustomTextField* passwordField(QWidget* parent = nullptr);
CustomTextField* confirmationField(CustomTextField* password, QWidget* parent = nullptr);
// "Cidade" and "UF" side by side, two parts to one.
QWidget* cityRow(CustomTextField* city, CustomTextField* uf, QWidget* parent = nullptr);

// The frame of the single-page sign-up pages, built on `page`: the light
// green background, a scrolling column with the logo, the title and the
// subtitle, and on the step pages the progress bar (`progressStep` 1 or 2;
// 0 draws none). Returns the column, to be filled with the page's fields.
QVBoxLayout* pageFrame(QWidget* page, int logoSize, const QString& title, const QString& subtitle,
                       int progressStep);
// A section heading of the single pages (18, bold, dark teal).
QLabel* heading(const QString& text);

// The button follows the model's loading flag.
void bindLoading(LoadingButton* button, ChangeNotifier* model, std::function<bool()> isLoading);

// The navigator that holds `page` (the application's when it is not on one).
Navigator* navigatorOf(QWidget* page);
// Closes pages until the navigator's first one is on top.
void popToFirst(QWidget* page);
// The green "Conta criada com sucesso!" message.
void showAccountCreatedMessage(QWidget* context);

}  // namespace register_ui

// The red box above a sign-up page's main button: the model's error text, or
// nothing at all (no space) while there is none.
class RegisterErrorBox : public QWidget {
    Q_OBJECT
public:
    RegisterErrorBox(ChangeNotifier* model, std::function<std::optional<QString>()> error,
                     QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::function<std::optional<QString>()> m_error;
    QLabel* m_text;
};

// Two bars side by side, 4 px high: the first green, the second green once
// the second step is reached.
class RegisterProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit RegisterProgressBar(bool secondDone = false, QWidget* parent = nullptr);
    void setSecondDone(bool done);
    bool secondDone() const { return m_secondDone; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_secondDone;
};
