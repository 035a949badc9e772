#pragma once

#include <QScrollArea>
#include <optional>

class QPushButton;
class QVBoxLayout;
class CategoriesProvider;

// The products tab's filter column: "Limpar tudo" while a filter is set, the
// "Estoque Baixo" card, and the category options ("Todas" and one per
// category of CategoriesProvider, whose changes it follows). It shows the
// page's choices and reports the user's; the page keeps them.
class ProductFilterColumn : public QScrollArea {
    Q_OBJECT
public:
    explicit ProductFilterColumn(CategoriesProvider* categories, QWidget* parent = nullptr);

    // Shows these choices.
    void setState(std::optional<qint64> categoryId, bool lowStockOnly);

signals:
    void categoryChosen(std::optional<qint64> categoryId);
    void lowStockToggled();
    void clearAllRequested();

private:
    void rebuild();
    QPushButton* option(const QString& objectName, const QString& icon, const QString& label,
                        bool selected);

    CategoriesProvider* m_categories;
    std::optional<qint64> m_categoryId;
    bool m_lowStockOnly = false;
    QWidget* m_body;
    QVBoxLayout* m_layout;
};
