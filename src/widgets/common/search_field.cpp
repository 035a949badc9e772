/*
 * Builds the search line: a fixed height, a magnifier action at the start, and a clear action at
 * the end that is visible only while the field holds text.
 */
#include "widgets/common/search_field.h"

#include <QAction>

#include "widgets/common/app_icons.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

SearchField::SearchField(const QString& objectName, const QString& placeholder, QWidget* parent)
    : QLineEdit(parent) {
    setObjectName(objectName);
    setPlaceholderText(placeholder);
    setFixedHeight(kHeight);
    setVariant(this, Variant::SearchField);
    addAction(AppIcons::icon(QStringLiteral("search"), AppTheme::textMuted, 20),
              QLineEdit::LeadingPosition);
    m_clear = addAction(AppIcons::icon(QStringLiteral("close"), AppTheme::textMuted, 18),
                        QLineEdit::TrailingPosition);
    m_clear->setObjectName(objectName + QStringLiteral("Clear"));
    m_clear->setToolTip(QStringLiteral("Limpar busca"));
    m_clear->setVisible(false);
    connect(this, &QLineEdit::textChanged, m_clear,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    // clear() on its own emits textChanged but not textEdited. Emitting textEdited with an empty
    // string makes listeners that react only to user edits filter again, and cleared() follows
    // after that.
    connect(m_clear, &QAction::triggered, this, [this] {
        clear();
        emit textEdited(QString());
        emit cleared();
    });
}
