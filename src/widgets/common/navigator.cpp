/*
 * Keeps its own stack of weak page pointers beside the QStackedWidget's children. Each pushed page
 * gets a Completer in m_results, and a page without WindowButtons is wrapped in a frame with a
 * TitleStrip, recorded in m_frames. Every removal goes through removePage, which prunes the stack,
 * resolves that page's awaiter, deletes what was shown and brings up the new top. Back buttons are
 * recomputed after each change. Going back by the user's hand passes through requestPop, so leave
 * guards are asked before a page goes.
 */
#include "widgets/common/navigator.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "widgets/common/leave_guard.h"
#include "widgets/common/page_app_bar.h"
#include "widgets/common/window_chrome.h"

namespace {
// The static QPointer clears itself when its navigator is destroyed, so instance() gives null
// rather than a dangling pointer. Each new Navigator overwrites it.
QPointer<Navigator>& current() {
    static QPointer<Navigator> navigator;
    return navigator;
}
}  // namespace

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    current() = this;
}

// Every page still awaited gets an invalid QVariant, so a coroutine suspended in push() resumes
// instead of waiting forever.
Navigator::~Navigator() {
    for (auto it = m_results.begin(); it != m_results.end(); ++it) it->complete(QVariant());
}

Navigator* Navigator::instance() {
    return current();
}

void Navigator::registerRoute(const QString& name, RouteBuilder builder) {
    m_routes.insert(name, std::move(builder));
}

bool Navigator::hasRoute(const QString& name) const {
    return m_routes.contains(name);
}

QWidget* Navigator::buildRoute(const QString& name) const {
    const auto it = m_routes.find(name);
    if (it == m_routes.end()) {
        qWarning().noquote() << "❌ Rota desconhecida:" << name;
        return nullptr;
    }
    QWidget* page = (*it)();
    // An unnamed page takes its route name as its object name: a route "settings" builds a page
    // that can be found as "settings".
    if (page && page->objectName().isEmpty()) page->setObjectName(name);
    return page;
}

void Navigator::setRoot(QWidget* page) {
    // The old stack is copied before clearing, so its pages can still be removed once the new root
    // is shown. The new page is skipped in case it was already among them. Each removed page's
    // awaiter gets no value.
    const auto old = m_stack;
    m_stack.clear();
    m_stack.append(page);
    addWidget(page);
    setCurrentWidget(page);
    for (const auto& p : old)
        if (p && p != page) removePage(p, QVariant());
    emit pageChanged(page);
}

QWidget* Navigator::shownFor(QWidget* page) {
    // A page that draws its own title bar carries the window buttons already.
    if (page->findChild<WindowButtons*>()) return page;
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("pageFrame"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString title = page->windowTitle();
    auto* strip = new TitleStrip(title.isEmpty() ? QStringLiteral("Quorvel") : title, frame);
    strip->setObjectName(QStringLiteral("pageTitleStrip"));
    // The lambda captures this page, so the strip's back arrow asks to pop its own page, not
    // whatever happens to be on top.
    connect(strip, &TitleStrip::backRequested, this, [this, page] { requestPop(page); });
    column->addWidget(strip);
    column->addWidget(page, 1);
    m_frames.insert(page, frame);
    return frame;
}

void Navigator::refreshBackButtons() {
    const QWidget* top = currentPage();
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
        if (!*it) continue;
        // A page with its own app bar has its own back button: one is enough.
        const bool ownBack = it.key() && (it.key()->findChild<PageAppBar*>() ||
                                          it.key()->property(kOwnBackProperty).toBool());
        if (auto* strip = (*it)->findChild<TitleStrip*>(QStringLiteral("pageTitleStrip")))
            strip->setBackVisible(it.key() == top && canPop() && !ownBack);
    }
}

QCoro::Task<QVariant> Navigator::push(QWidget* page) {
    Completer<QVariant> result;
    // The completer is stored under the page, so whichever removal comes later, a pop, a
    // replacement or a root change, resolves this awaiter through removePage.
    m_results.insert(page, result);
    m_stack.append(page);
    QWidget* shown = shownFor(page);
    addWidget(shown);
    setCurrentWidget(shown);
    // The page beneath keeps no keyboard; a page that put it on a control of
    // its own as it showed (the login form's e-mail, the first company) keeps
    // it there, or typed keys would go to the page itself, that is nowhere.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !page->isAncestorOf(focused)) page->setFocus();
    refreshBackButtons();
    emit pageChanged(page);
    // Suspends until removePage completes the completer, yielding the pop's value or an invalid
    // QVariant.
    co_return co_await result.future();
}

QCoro::Task<QVariant> Navigator::pushNamed(QString name, QVariant arguments) {
    Q_UNUSED(arguments);
    QWidget* page = buildRoute(name);
    // An unknown route (buildRoute has already warned) yields no value at once, and nothing is
    // pushed.
    if (!page) co_return QVariant();
    co_return co_await push(page);
}

void Navigator::pushReplacement(QWidget* page, const QVariant& result) {
    // Captured before the push, because afterwards currentPage is the new page.
    QWidget* top = currentPage();
    auto task = push(page);
    Q_UNUSED(task);
    // The replaced page's awaiter receives `result`, so its opener can learn what replaced it.
    if (top) removePage(top, result);
    refreshBackButtons();
}

void Navigator::pushReplacementNamed(const QString& name) {
    if (QWidget* page = buildRoute(name)) pushReplacement(page);
}

void Navigator::pushAndRemoveUntil(QWidget* page, const std::function<bool(QWidget*)>& keep) {
    // The snapshot is taken before the push, so the new page is never a candidate. The walk runs
    // from the nearest page downwards and stops at the first kept one. With A, B, C below and keep
    // matching A, C and B go and A stays.
    QList<QPointer<QWidget>> below = m_stack;
    auto task = push(page);
    Q_UNUSED(task);
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        if (!*it) continue;
        if (keep && keep(*it)) break;
        removePage(*it, QVariant());
    }
    refreshBackButtons();
}

void Navigator::pushNamedAndRemoveUntil(const QString& name,
                                        const std::function<bool(QWidget*)>& keep) {
    if (QWidget* page = buildRoute(name)) pushAndRemoveUntil(page, keep);
}

bool Navigator::canPop() const {
    return m_stack.size() > 1;
}

void Navigator::pop(const QVariant& result) {
    if (!canPop()) return;
    removePage(m_stack.last(), result);
}

void Navigator::requestPop(QWidget* page) {
    if (!canPop()) return;
    // Both pointers are weak because requestLeave may answer later, after a question to the user.
    // The callback checks that the navigator and the page are still alive, and that the page is
    // still held, before popping.
    QPointer<QWidget> target(page ? page : currentPage());
    if (!target) return;
    const QPointer<QWidget> frame = m_frames.value(target);
    QPointer<Navigator> self(this);
    // The frame, when there is one, contains the page, so the leave check sees the page's forms.
    requestLeave(frame ? frame.data() : target.data(), [self, target] {
        if (self && target && self->holds(target)) self->popPage(target);
    });
}

void Navigator::popPage(QWidget* page, const QVariant& result) {
    // A page on the stack is removed only if it is not the last one. A page not found pops the top
    // instead.
    for (const auto& p : m_stack) {
        if (p == page) {
            if (canPop()) removePage(page, result);
            return;
        }
    }
    pop(result);
}

void Navigator::removePage(QWidget* page, const QVariant& result) {
    // Null entries, pages destroyed elsewhere, are dropped in the same pass.
    m_stack.removeIf([page](const QPointer<QWidget>& p) { return !p || p == page; });
    if (auto it = m_results.find(page); it != m_results.end()) {
        it->complete(result);
        m_results.erase(it);
    }
    QWidget* shown = page;
    // The stacked widget holds the frame, not the page, so the frame is removed and deleted. The
    // page goes with it as the frame's child.
    if (QPointer<QWidget> frame = m_frames.take(page)) shown = frame;
    removeWidget(shown);
    // Hidden at once, because deleteLater only destroys it when the event loop next runs.
    shown->hide();
    shown->deleteLater();
    // With no page left, nothing is made current and pageChanged is not emitted.
    if (QWidget* top = currentPage()) {
        const QPointer<QWidget> frame = m_frames.value(top);
        setCurrentWidget(frame ? frame.data() : top);
        refreshBackButtons();
        emit pageChanged(top);
    }
}

bool Navigator::holds(const QWidget* widget) const {
    for (const auto& p : m_stack) {
        if (!p) continue;
        if (p == widget) return true;
        if (const QPointer<QWidget> frame = m_frames.value(p); frame && frame == widget)
            return true;
    }
    return false;
}

QWidget* Navigator::titleStripOf(const QWidget* page) const {
    const QPointer<QWidget> frame = m_frames.value(page);
    return frame ? frame->findChild<TitleStrip*>(QStringLiteral("pageTitleStrip")) : nullptr;
}

void Navigator::keyPressEvent(QKeyEvent* event) {
    // Reaches here only when the page left Escape unused.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && canPop()) {
        requestPop();
        event->accept();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

QWidget* Navigator::currentPage() const {
    // A reverse walk that skips nulls gives the topmost page still alive.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if (*it) return *it;
    return nullptr;
}

int Navigator::depth() const {
    int n = 0;
    for (const auto& p : m_stack)
        if (p) ++n;
    return n;
}

QList<QWidget*> Navigator::pages() const {
    QList<QWidget*> list;
    for (const auto& p : m_stack)
        if (p) list.append(p);
    return list;
}
