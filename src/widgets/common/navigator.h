#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <functional>

#include "utils/completer.h"

// Owns the page stack and the named routes. A pushed page can be awaited for
// the result it is popped with; a page removed any other way yields no value.
// The window is frameless, so a pushed page without a title bar of its own
// is shown under the window's title strip (its window title, the window
// buttons, and a way back while there is a page below). Escape left unused
// by the page goes back too.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using RouteBuilder = std::function<QWidget*()>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The application's navigator: the most recently created one still alive.
    static Navigator* instance();

    void registerRoute(const QString& name, RouteBuilder builder);
    bool hasRoute(const QString& name) const;
    QWidget* buildRoute(const QString& name) const;

    // Replaces the whole stack with one page.
    void setRoot(QWidget* page);

    // A page that draws its own back button, in a PageAppBar or by setting
    // the property kOwnBackProperty to true, gets none from the title strip.
    static constexpr const char* kOwnBackProperty = "ownBackButton";
    QCoro::Task<QVariant> push(QWidget* page);
    // Route arguments are accepted for symmetry and never read.
    QCoro::Task<QVariant> pushNamed(QString name, QVariant arguments = {});
    void pushReplacement(QWidget* page, const QVariant& result = {});
    void pushReplacementNamed(const QString& name);
    // Pushes, then removes pages below it until `keep` says stop (null: remove all).
    void pushAndRemoveUntil(QWidget* page, const std::function<bool(QWidget*)>& keep = {});
    void pushNamedAndRemoveUntil(const QString& name,
                                 const std::function<bool(QWidget*)>& keep = {});
    bool canPop() const;
    void pop(const QVariant& result = {});
    // Going back by the user's hand (Escape, the title strip's back): a form
    // on `page` (null: the top page) with typed work asks first.
    void requestPop(QWidget* page = nullptr);
    // Pops the page that holds `widget` (or the top page when it is not on the stack).
    void popPage(QWidget* page, const QVariant& result = {});

    QWidget* currentPage() const;
    int depth() const;
    QList<QWidget*> pages() const;
    // `widget` is a page on the stack or the frame the navigator put around one.
    bool holds(const QWidget* widget) const;
    // The strip the navigator drew over `page`, if any.
    QWidget* titleStripOf(const QWidget* page) const;

signals:
    void pageChanged(QWidget* page);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void removePage(QWidget* page, const QVariant& result);
    // The page itself, or a frame with the title strip around it.
    QWidget* shownFor(QWidget* page);
    void refreshBackButtons();

    QHash<QString, RouteBuilder> m_routes;
    QList<QPointer<QWidget>> m_stack;
    QHash<QWidget*, Completer<QVariant>> m_results;
    QHash<const QWidget*, QPointer<QWidget>> m_frames;  // page -> its frame
};
