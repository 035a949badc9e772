#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "models/category.h"
#include "providers/change_notifier.h"

// The fields that CategoryExtension::copyWith may replace; absent keeps the value.
struct CategoryChanges {
    std::optional<qint64> id{};
    std::optional<QString> name{};
    std::optional<QString> description{};
    std::optional<bool> isActive{};
};

struct CategoryExtension {
    // A copy with the given values; the times are always the original's.
    static Category copyWith(const Category& category, const CategoryChanges& changes);
};

// The app-wide observable list of the company's product categories, in the
// backend's order with created ones appended. Never deletes; no operation lets
// a failure escape (it becomes `error()`).
class CategoriesProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit CategoriesProvider(QObject* parent = nullptr);

    const QList<Category>& categories() const { return m_categories; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }

    // The whole list; returns at once while a load runs.
    QCoro::Task<> loadCategories();
    QCoro::Task<bool> createCategory(Category category);
    // False without `error()` when the backend says no.
    QCoro::Task<bool> updateCategory(Category category);

private:
    void _setLoading(bool loading);
    void _setError(const QString& text);
    void _clearError() { m_error.reset(); }

    QList<Category> m_categories;
    bool m_isLoading = false;
    std::optional<QString> m_error;
};
