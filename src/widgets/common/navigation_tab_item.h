#pragma once

#include <QIcon>
#include <QString>

// One section tab of the title bar. The bar draws only the label; pages read
// `id` (the section's permission key) to know which section was chosen.
struct NavigationTabItem {
    QIcon icon{};
    QString label{};
    QString id{};
};
