/*
 * Lays out one brand-coloured spinner at the centre of a zero-margin grid, so it stays centred in
 * whatever area the widget gets.
 */
#include "widgets/common/loading_widget.h"

#include <QGridLayout>

#include "widgets/common/circular_progress_indicator.h"
#include "widgets/theme/app_theme.h"

LoadingWidget::LoadingWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingWidget"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CircularProgressIndicator(50, 3, AppTheme::primary, this), 0, 0,
                      Qt::AlignCenter);
}
