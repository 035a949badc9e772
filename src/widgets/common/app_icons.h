#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Icons of the program: the Material Icons font bundled as a resource (any
// icon by its ligature name, e.g. "logout", "shopping_cart") and the bundled
// SVG pictures, drawn in a given colour.
namespace AppIcons {

// `name` drawn `size` px square in `color`; a null pixmap when the font does
// not know the name.
QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& name, const QColor& color, int size = 24);

// An SVG resource drawn at `size`; with `tint` every opaque pixel takes that
// colour. A null pixmap when the picture cannot be loaded.
QPixmap svgPixmap(const QString& resource, const QSize& size, const QColor& tint = QColor(),
                  qreal devicePixelRatio = 1.0);

// Makes sure the program's resources are linked and registered.
void ensureResources();

}  // namespace AppIcons
