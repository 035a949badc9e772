/*
 * Builds the sign-out confirmation and shows it in a bottom sheet. The content widget stacks a
 * handle bar, a tinted icon badge, a title, the message, an optional line about what would be lost
 * and a row of cancel and confirm buttons. The buttons close the sheet with false or true through
 * the dialog_actions helpers, and showConfirmationBottomSheet awaits that value, or none when the
 * sheet is dismissed.
 */
#include "widgets/common/confirmation_bottom_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// The answers' height: a line of their 16 px text with room above and below.
constexpr int kButtonHeight = 52;

// The icon in a round badge tinted with its own colour.
class IconBadge : public QWidget {
public:
    IconBadge(const QString& icon, const QColor& colour, QWidget* parent)
        : QWidget(parent), m_colour(colour) {
        setObjectName(QStringLiteral("confirmationIcon"));
        setFixedSize(80, 80);
        // Rendered once here, at the device pixel ratio at construction.
        m_pixmap = AppIcons::pixmap(icon, colour, 48, devicePixelRatioF());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_colour;
        // The badge is filled with the icon's colour at 10% opacity.
        tint.setAlphaF(0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(rect());
        // Centres the 48 px icon in the 80 px badge: (80 - 48) / 2 = 16.
        p.drawPixmap(QRect(16, 16, 48, 48), m_pixmap);
    }

private:
    QColor m_colour;
    QPixmap m_pixmap;
};

// The sheet's content; its fields are fixed by showConfirmationBottomSheet.
class ConfirmationBottomSheetContent : public QWidget {
public:
    struct Fields {
        QString title;
        QString message;
        QString confirmText;
        QString cancelText;
        QString icon;
        bool isDestructive = false;
        QString loss;  // what confirming discards; none: nothing is lost
    };

    explicit ConfirmationBottomSheetContent(const Fields& fields, QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("confirmationBottomSheet"));
        // A destructive question takes the danger colour for the badge; the confirm button is set
        // to match further down.
        const QColor accent = fields.isDestructive ? AppTheme::danger : AppTheme::primary;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 12, 24, 24);
        layout->setSpacing(0);

        // A plain styled widget that only looks like a handle; nothing here makes it draggable.
        auto* handle = new QWidget(this);
        handle->setFixedSize(40, 4);
        handle->setAttribute(Qt::WA_StyledBackground);
        setVariant(handle, Variant::SheetHandle);
        layout->addWidget(handle, 0, Qt::AlignHCenter);
        layout->addSpacing(24);

        layout->addWidget(new IconBadge(fields.icon, accent, this), 0, Qt::AlignHCenter);
        layout->addSpacing(20);

        auto* title = new QLabel(fields.title, this);
        title->setObjectName(QStringLiteral("confirmationTitle"));
        // Plain text, so any markup in the given strings shows as written.
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(
            QStringLiteral("font-size: 22px; font-weight: 700; color: " QSS_TEXT ";"));
        layout->addWidget(title);
        layout->addSpacing(12);

        QLabel* message = textLabel(fields.message, this);
        message->setObjectName(QStringLiteral("confirmationMessage"));
        message->setTextFormat(Qt::PlainText);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        setVariant(message, Variant::Body);
        layout->addWidget(message);
        // The warning and its spacing are added only when something would be lost.
        if (!fields.loss.isEmpty()) {
            layout->addSpacing(12);
            QLabel* loss = textLabel(fields.loss, this);
            loss->setObjectName(QStringLiteral("confirmationLoss"));
            loss->setTextFormat(Qt::PlainText);
            loss->setAlignment(Qt::AlignCenter);
            loss->setWordWrap(true);
            setVariant(loss, Variant::ErrorText);
            layout->addWidget(loss);
        }
        layout->addSpacing(28);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto* cancel = new QPushButton(fields.cancelText, this);
        cancel->setObjectName(QStringLiteral("confirmationCancelButton"));
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setMinimumHeight(kButtonHeight);
        setVariant(cancel, Variant::OutlinedButton);
        auto* confirm = new QPushButton(fields.confirmText, this);
        confirm->setObjectName(QStringLiteral("confirmationConfirmButton"));
        confirm->setCursor(Qt::PointingHandCursor);
        confirm->setMinimumHeight(kButtonHeight);
        if (fields.isDestructive)
            setVariant(confirm, Variant::ActionButton, Tone::Danger);
        else
            setVariant(confirm, Variant::ActionButton);
        // Equal stretch, so both answers share the width evenly.
        buttons->addWidget(cancel, 1);
        buttons->addWidget(confirm, 1);
        layout->addLayout(buttons);
        // Opens on the answer it asks for, unless confirming loses something:
        // then on the safe one. Tab reaches the other.
        setFocusProxy(fields.loss.isEmpty() ? confirm : cancel);

        // Cancel answers false and confirm answers true.
        connect(cancel, &QPushButton::clicked, this, [this] { closeWithFalse(this); });
        connect(confirm, &QPushButton::clicked, this, [this] { closeWithTrue(this); });
    }
};

}  // namespace

// The labels are fixed; only the loss text comes from the caller.
QCoro::Task<std::optional<bool>> showConfirmationBottomSheet(QWidget* context, QString loss) {
    auto* content = new ConfirmationBottomSheetContent({
        .title = QStringLiteral("Confirmar saída"),
        .message = QStringLiteral("Tem certeza que deseja sair?"),
        .confirmText = QStringLiteral("Sair"),
        .cancelText = QStringLiteral("Cancelar"),
        .icon = QStringLiteral("logout"),
        .isDestructive = true,
        .loss = loss,
    });
    BottomSheetOptions options;
    options.objectName = QStringLiteral("confirmationSheet");
    options.maxWidth = 500;
    options.durationMs = 300;
    options.curve = QEasingCurve::InOutQuad;
    options.topCornerRadius = 20;
    options.elevation = 16;
    // Lets the sheet grow to the full window height instead of the default 9/16, so a long warning
    // is not cut off.
    options.maxHeightFraction = 1.0;
    // Waits for the answer; the sheet took ownership of the content when it opened.
    co_return co_await showModalBottomSheet<bool>(content, options, context);
}
