// The whole program at the stock page with a shop-size catalogue: its resident
// memory with every product shown (goal: under 150 MB at 100,000 products).
//
// The program starts as main.cpp starts it (fonts warmed up, the window built
// by QuorvelApp and set up after its first frame) against the stand-in
// backend, run as a child process so that its own memory is not counted, with
// N generated products per company. Through the program's screens it signs in
// (ana@quorvel.dev, choosing the first company), opens "Estoque", then loads
// the products page by page as "Carregar mais" does until the stock page's
// list model holds them all.
//
// Counters: resident memory at the login page of the fresh start
// (login_page_mb, with the heap in use there: login_page_heap_mb), at the stock page before loading
// more (stock_page_mb) and with everything shown (all_shown_mb, once the workers are idle and what
// was replaced is freed), the part of each that the C library's heap holds in use
// (stock_page_heap_mb, heap_in_use_mb; the rest is freed memory not given back, code and
// libraries), the peak while loading (loading_peak_mb) and over the whole run, exports included
// (peak_mb, read at the end), pages loaded, rows shown, the longest stall of
// the window's thread while signing in (sign_in_stall_ms: from the click on
// "Entrar" to two seconds after the main window is up) and while loading
// (longest_stall_ms), and the processor time the program spent on loading,
// workers included (client_cpu_s).
// A stall is the longest wait of a ping on the window's thread (see
// ping_probe.h): an event posted every millisecond that the window answers by
// allocating, as it does for any input, so a wait on the heap's lock counts
// as much as the window's own work. Beside each, the longest wait of an idle
// event loop pinged the same way in a process of its own over the same
// seconds (sign_in_idle_ms, loading_idle_ms, export_idle_ms,
// sign_out_idle_ms): what the machine alone gives. Goal for every stall:
// within 50 ms of the idle loop's.
// With every product shown it exports them as a user would ("Exportar para
// Excel", "Estoque filtrado", then "Todo o estoque", into a throw-away
// Downloads folder) and signs out ("Configurações", "Sair"): resident memory
// once each export is done (after_filtered_export_mb, after_full_export_mb),
// the exports' peak (export_peak_mb, counted afresh before them and read
// after both; export_peak_over_shown_mb, its excess over all_shown_mb) and
// their longest stall (export_stall_ms), and at the login page after signing
// out (signed_out_login_mb), with the heap in use there (signed_out_heap_mb),
// and the longest stall of the way out (sign_out_stall_ms: from the click on
// "Configurações" to two seconds after the login page is up, so that what
// the session held is released meanwhile), with each step's beside it: the
// "Configurações" click until "Sair" shows (settings_click_stall_ms), the
// "Sair" click until the question shows (logout_click_stall_ms), each with a
// user's half-second pause after it, the confirmation until the login page
// shows (confirm_click_stall_ms), and the two seconds after it
// (signed_out_stall_ms); the idle loop's over the same seconds in the
// matching *_idle_ms. The stalls are printed to the error output too, with
// the system's load average at the time.
// Goals: each export gives back what it took (within 20 MB of all_shown_mb)
// and peaks within 60 MB of it, the login page after a session within 20 MB
// of the fresh one.
// The benchmark's time is the time to load and show every product; it
// includes the stand-in's time to answer each page.
//
// "--products=N" sets the count (100,000 unless given). The real figure needs
// a window system; offscreen is fine for a quick run:
//   Xvfb :77 -screen 0 1280x800x24 &
//   DISPLAY=:77 QT_QPA_PLATFORM=xcb build/bench/bench_stock_memory
//   QT_QPA_PLATFORM=offscreen build/bench/bench_stock_memory --products=5000
// QUORVEL_DEV_BACKEND names another stand-in executable. The session goes to a
// throw-away preference file and to a credential-store entry of the
// benchmark's own, removed at the end; the benchmark runs itself inside a
// private session bus with an unlocked keyring of its own (see
// runInPrivateSession), so no keyring prompt can hold it up. The program's
// debug lines are off.
#include <benchmark/benchmark.h>

#include <unistd.h>  // execvp
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>  // mallinfo2
#endif

#include "ping_probe.h"
#include "platform/font_warm_up.h"
#include "platform/heap_setup.h"
#include "platform/session_bus_warm_up.h"
#include "platform/ui/window_shell.h"
#include "providers/product_list_model.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "quorvel_app.h"
#include "screens/home/auth_wrapper.h"
#include "services/app_config.h"
#include "services/keychain_credential_store.h"
#include "services/preference_store.h"
#include "services/reply_worker.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/theme/app_theme.h"

namespace {

constexpr qint64 kStepMs = 120'000;       // a start, a sign-in, the first page
constexpr qint64 kLoadAllMs = 3'600'000;  // every page, however slow
// What a user leaves between two clicks on the way out: the work a click
// leaves for later turns is counted in its own step.
constexpr int kUserPauseMs = 500;

// The system's load over the last minute, five and fifteen, to read beside
// the stalls: other programs' work shows in the idle loop's figure too.
QString loadAverage() {
    QFile load(QStringLiteral("/proc/loadavg"));
    if (!load.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    const QList<QByteArray> fields = load.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2])
                              : QStringLiteral("unknown");
}

double statusMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// What the C library's heap holds in use, in megabytes (0 where unknown).
double heapInUseMegabytes() {
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// Runs the window's event loop until `done` holds; false after `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;  // `done` is looked at again even while nothing else happens
    wake.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The workers done, what they handed back applied and freed, the pages a
// flow replaced deleted, the window going on a moment as it would.
void settle() {
    QThreadPool::globalInstance()->waitForDone();
    // The window's own event loop deletes them as soon as the flow returns to
    // it; a page replaced from a reply (signing out) would otherwise stay
    // until this benchmark's loop ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    QThreadPool::globalInstance()->waitForDone();
    // A session's end gives its memory back on a thread of its own, started
    // from the window's once its releases are done.
    QCoreApplication::sendPostedEvents();
    ReplyWorker::waitForEndingWorkers();
}

// The visible widget named `name` for which `matches` holds, or null.
template <typename T>
T* shown(QWidget* root, const QString& name, const std::function<bool(T*)>& matches = {}) {
    for (T* widget : root->findChildren<T*>(name))
        if (widget->isVisible() && (!matches || matches(widget))) return widget;
    return nullptr;
}

// The idle loop beside the program: a child process whose own event loop
// does nothing but answer the same pings (bench/ping_idle.cpp). Its longest
// wait over the same seconds is what the system alone gives an idle window,
// on a quiet machine or a loaded one.
class IdleLoop {
public:
    IdleLoop() {
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(QUORVEL_PING_IDLE_BINARY), QStringList());
        m_process.waitForStarted(int(kStepMs));
    }
    ~IdleLoop() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished();
    }
    // Counts afresh from now.
    void restart() { mark(); }
    // The longest wait since the last restart, in milliseconds (-1 when the
    // idle loop did not answer).
    double longestMs() { return mark(); }

private:
    double mark() {
        if (m_process.state() != QProcess::Running) return -1;
        m_process.write("\n");
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(int(kStepMs))) return -1;
        return m_process.readLine().trimmed().toDouble();
    }
    QProcess m_process;
};

// The window's thread and the idle loop, watched over the same seconds.
class StallWatch {
public:
    StallWatch(PingProbe& window, IdleLoop& idle) : m_window(window), m_idle(idle) {
        m_window.restart();
        m_idle.restart();
    }
    // The longest waits so far: the window's, then the idle loop's.
    struct Stalls {
        double window;
        double idle;
        double windowAt;  // when the window's began (see PingProbe::longestAtSeconds)
    };
    Stalls longest() {
        return {m_window.longestMs(), m_idle.longestMs(), m_window.longestAtSeconds()};
    }

private:
    PingProbe& m_window;
    IdleLoop& m_idle;
};

// Starts the count of the resident peak (VmHWM) afresh; false where the
// system cannot.
bool resetResidentPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The stand-in backend as a child process, stopped when this goes.
class StandIn {
public:
    explicit StandIn(int products) {
        const QString program = qEnvironmentVariableIsSet("QUORVEL_DEV_BACKEND")
                                    ? qEnvironmentVariable("QUORVEL_DEV_BACKEND")
                                    : QStringLiteral(QUORVEL_DEV_BACKEND_BINARY);
        // Its console logs every request: left out of the figures' output.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program,
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                         QStringLiteral(QUORVEL_DEV_BACKEND_SEED), QStringLiteral("--products"),
                         QString::number(products)});
        // It prints "PORT <n>" once it listens on a port of its choosing.
        static const QRegularExpression portLine(QStringLiteral("^PORT (\\d+)$"));
        while (m_process.waitForReadyRead(int(kStepMs))) {
            while (m_process.canReadLine()) {
                const auto match =
                    portLine.match(QString::fromLatin1(m_process.readLine().trimmed()));
                if (match.hasMatch())
                    m_root = QStringLiteral("http://127.0.0.1:") + match.captured(1);
            }
            if (!m_root.isEmpty()) break;
        }
    }
    ~StandIn() {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Empty when it did not start.
    const QString& root() const { return m_root; }

private:
    QProcess m_process;
    QString m_root;
};

// Runs the window's event loop for `ms` milliseconds.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Exports the stock page's products with the export sheet's choice `key`
// and answers the resident memory once the export has ended and the window
// has settled; none when no file was written. `stalls` grows to the longest
// stalls of the window's thread and of the idle loop from the click to the
// message.
std::optional<double> exportAs(QWidget* window, const QString& key, StallWatch watch,
                               StallWatch::Stalls* stalls) {
    QAbstractButton* action = shown<QAbstractButton>(window, QStringLiteral("exportAction"));
    if (!action) return std::nullopt;
    QLabel* before = shown<QLabel>(window, QStringLiteral("exportSavedFile"));
    const QString previous = before ? before->text() : QString();
    action->click();
    bool chosen = false;
    const bool written = waitUntil(
        [&] {
            if (!chosen) {
                if (auto* option =
                        shown<QAbstractButton>(window, QStringLiteral("exportOption_") + key)) {
                    option->click();
                    chosen = true;
                }
                return false;
            }
            QLabel* saved = shown<QLabel>(window, QStringLiteral("exportSavedFile"));
            return saved && saved->text() != previous;
        },
        kLoadAllMs);
    const StallWatch::Stalls these = watch.longest();
    stalls->window = std::max(stalls->window, these.window);
    stalls->idle = std::max(stalls->idle, these.idle);
    if (!written) return std::nullopt;
    settle();
    return statusMegabytes("VmRSS:");
}

QCoro::Task<> loadEveryPage(ProductsProvider* products, int* pages) {
    // The page's own load takes up to 1000 products and asks for no more; the
    // pages start over from the first, as choosing "Estoque" loads them.
    co_await products->loadProducts(true);
    ++*pages;
    while (products->hasMore() && !products->error()) {
        co_await products->loadProducts(false);
        ++*pages;
    }
}

void BM_StockPageMemory(benchmark::State& state) {
    const int count = int(state.range(0));
    // The window's thread pinged from the start; the idle loop beside it.
    PingProbe ping(qApp);
    IdleLoop idle;
    for (auto _ : state) {
        StandIn backend(count);
        if (backend.root().isEmpty()) {
            state.SkipWithError("the stand-in backend did not start (run it by hand to see why)");
            break;
        }
        AppConfig::setApiRoot(backend.root() + QStringLiteral("/backend/api"));
        AppConfig::setSiteRoot(backend.root());
        QTemporaryDir preferences;
        PreferenceStore::setInstance(std::make_unique<PreferenceStore>(
            preferences.filePath(QStringLiteral("preferences.ini")),
            std::make_shared<KeychainCredentialStore>(QStringLiteral("Quorvel benchmark"))));
        // The start as main.cpp makes it.
        QuorvelApp root;
        AppWindow* window = root.build();
        window_shell::whenReady(window, [window, &root] {
            window->setUpWindow();
            root.reportStartProblems();
        });

        // Sign in as a user would, once the start has found no session to
        // restore; one of several companies is asked for.
        CustomTextField* email = nullptr;
        const bool atLogin = waitUntil(
            [&] {
                auto* start = window->findChild<AuthWrapper*>();
                return start && !start->isRestoring() &&
                       (email = shown<CustomTextField>(window, QStringLiteral("emailField")));
            },
            kStepMs);
        if (!atLogin) {
            state.SkipWithError("no login page");
            break;
        }
        settle();
        const double loginPageMb = statusMegabytes("VmRSS:");
        const double loginPageHeapMb = heapInUseMegabytes();
        email->setText(QStringLiteral("ana@quorvel.dev"));
        shown<CustomTextField>(window, QStringLiteral("passwordField"))
            ->setText(QStringLiteral("ana12345"));
        // From the click to a settled main window, the window's thread watched.
        std::optional<StallWatch> signingIn;
        signingIn.emplace(ping, idle);
        shown<QAbstractButton>(window, QStringLiteral("loginButton"))->click();
        QAbstractButton* stockTab = nullptr;
        const std::function<bool(QAbstractButton*)> isStock = [](QAbstractButton* tab) {
            return tab->text() == QStringLiteral("Estoque");
        };
        const bool signedIn = waitUntil(
            [&] {
                if (auto* company = shown<QAbstractButton>(window, QStringLiteral("companyCard")))
                    company->click();
                stockTab = shown<QAbstractButton>(window, QStringLiteral("navigationTab"), isStock);
                return stockTab != nullptr;
            },
            kStepMs);
        if (!signedIn) {
            state.SkipWithError("no main window after signing in");
            break;
        }
        // The main window's own start (its sections, their first loads) is
        // part of signing in as the user sees it; settle() would hold the
        // thread itself while it waits for the workers.
        runFor(2000);
        const StallWatch::Stalls signInStall = signingIn->longest();
        signingIn.reset();
        std::fprintf(
            stderr, "Signing in (load %s): window %.1f ms, idle loop %.1f ms (at %.3f s)\n",
            qPrintable(loadAverage()), signInStall.window, signInStall.idle, signInStall.windowAt);
        // The header has drawn its tabs anew meanwhile.
        stockTab = shown<QAbstractButton>(window, QStringLiteral("navigationTab"), isStock);
        if (!stockTab) {
            state.SkipWithError("no \"Estoque\" tab");
            break;
        }

        // The stock page with the products it loads itself: the window's
        // start loads up to 1000 at once, and opening "Estoque" then asks
        // for the first page of 50 afresh, the newest load and so the one
        // shown.
        QMetaObject::invokeMethod(stockTab, &QAbstractButton::click, Qt::QueuedConnection);
        auto* products = provider<ProductsProvider>();
        ProductListModel* model = products->model();
        // The provider's list is the one shown, nothing loading.
        auto caughtUp = [&] {
            return !products->isLoading() && !products->products().isEmpty() &&
                   !model->isPreparing() && model->loadedCount() == products->products().size();
        };
        auto allShown = [&] { return caughtUp() && !products->hasMore(); };
        const bool atStockPage = waitUntil(
            [&] {
                QWidget* page = shown<QWidget>(window, QStringLiteral("productsScreen"));
                return page && page->isVisible() && caughtUp();
            },
            kStepMs);
        if (!atStockPage) {
            state.SkipWithError("the stock page showed no products");
            break;
        }
        settle();
        const double atPageMb = statusMegabytes("VmRSS:");
        const double atPageHeapMb = heapInUseMegabytes();

        // Every page, the window's thread watched by a 1 ms timer.
        int pages = 0;
        QElapsedTimer loading;
        loading.start();
        const std::clock_t cpuAtStart = std::clock();
        std::optional<StallWatch> paging;
        paging.emplace(ping, idle);
        auto running = loadEveryPage(products, &pages);
        const bool loaded = waitUntil([&] { return running.isReady() && allShown(); }, kLoadAllMs);
        const StallWatch::Stalls longestStall = paging->longest();
        paging.reset();
        std::fprintf(stderr, "Paging (load %s): window %.1f ms, idle loop %.1f ms (at %.3f s)\n",
                     qPrintable(loadAverage()), longestStall.window, longestStall.idle,
                     longestStall.windowAt);
        const double loadSeconds = double(loading.nsecsElapsed()) / 1e9;
        const double cpuSeconds = double(std::clock() - cpuAtStart) / CLOCKS_PER_SEC;
        if (!loaded || products->error()) {
            state.SkipWithError(products->error() ? qPrintable(*products->error())
                                                  : "not every product was shown");
            break;
        }
        settle();
        state.SetIterationTime(loadSeconds);
        state.counters["stock_page_mb"] = atPageMb;
        state.counters["stock_page_heap_mb"] = atPageHeapMb;
        const double allShownMb = statusMegabytes("VmRSS:");
        state.counters["all_shown_mb"] = allShownMb;
        state.counters["loading_peak_mb"] = statusMegabytes("VmHWM:");
        state.counters["heap_in_use_mb"] = heapInUseMegabytes();
        state.counters["longest_stall_ms"] = longestStall.window;
        state.counters["loading_idle_ms"] = longestStall.idle;
        state.counters["sign_in_stall_ms"] = signInStall.window;
        state.counters["sign_in_idle_ms"] = signInStall.idle;
        state.counters["client_cpu_s"] = cpuSeconds;
        state.counters["pages"] = pages;
        state.counters["rows"] = model->rowCount();
        state.counters["login_page_mb"] = loginPageMb;
        state.counters["login_page_heap_mb"] = loginPageHeapMb;

        // The exports, into a Downloads folder of the benchmark's own.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", preferences.path().toLocal8Bit());
        QDir(preferences.path()).mkdir(QStringLiteral("Downloads"));
        // The peak is counted afresh for them, read once both are done.
        const bool peakReset = resetResidentPeak();
        StallWatch::Stalls exportStall{0, 0, 0};
        const std::optional<double> afterFiltered =
            exportAs(window, QStringLiteral("filtered"), StallWatch(ping, idle), &exportStall);
        const std::optional<double> afterAll =
            exportAs(window, QStringLiteral("all"), StallWatch(ping, idle), &exportStall);
        qputenv("HOME", home);
        if (!afterFiltered || !afterAll) {
            state.SkipWithError("an export did not end with its file written");
            break;
        }
        state.counters["after_filtered_export_mb"] = *afterFiltered;
        state.counters["after_full_export_mb"] = *afterAll;
        state.counters["export_stall_ms"] = exportStall.window;
        state.counters["export_idle_ms"] = exportStall.idle;
        // Goal: within 60 MB of all_shown_mb.
        if (peakReset) state.counters["export_peak_mb"] = statusMegabytes("VmHWM:");
        state.counters["export_peak_over_shown_mb"] =
            peakReset ? statusMegabytes("VmHWM:") - allShownMb : -1;

        // Signing out from "Configurações", as a user would.
        const std::function<bool(QAbstractButton*)> isSettings = [](QAbstractButton* tab) {
            return tab->text() == QStringLiteral("Configurações");
        };
        QAbstractButton* settingsTab =
            shown<QAbstractButton>(window, QStringLiteral("navigationTab"), isSettings);
        if (!settingsTab) {
            state.SkipWithError("no \"Configurações\" tab");
            break;
        }
        // Each step from its click until what it opens is shown and a
        // user's pause after it has passed, the window's thread and the idle
        // loop watched: the settings page's first show, the question, the
        // sign-out itself until the login page shows, and two seconds after
        // it, while what the session held is let go.
        const auto confirmButton = [window] {
            return shown<QAbstractButton>(window, QStringLiteral("confirmationConfirmButton"));
        };
        const auto loginShown = [window] {
            return shown<CustomTextField>(window, QStringLiteral("emailField")) != nullptr;
        };
        StallWatch::Stalls signOutStall{0, 0, 0};
        const auto watchStep = [&](const char* name, const std::function<void()>& act,
                                   const std::function<bool()>& reached, int pauseMs) {
            StallWatch watch(ping, idle);
            act();
            const bool ok = waitUntil(reached, kStepMs);
            if (ok && pauseMs > 0) runFor(pauseMs);
            const StallWatch::Stalls these = watch.longest();
            state.counters[std::string(name) + "_stall_ms"] = these.window;
            state.counters[std::string(name) + "_idle_ms"] = these.idle;
            signOutStall.window = std::max(signOutStall.window, these.window);
            signOutStall.idle = std::max(signOutStall.idle, these.idle);
            std::fprintf(stderr, "  %-16s window %7.1f ms, idle loop %6.1f ms (at %.3f s)\n", name,
                         these.window, these.idle, these.windowAt);
            return ok;
        };
        std::fprintf(stderr, "Signing out (load %s):\n", qPrintable(loadAverage()));
        QAbstractButton* logout = nullptr;
        const bool atSettings = watchStep(
            "settings_click", [settingsTab] { settingsTab->click(); },
            [&] {
                return (logout =
                            shown<QAbstractButton>(window, QStringLiteral("settingsNavLogout")));
            },
            kUserPauseMs);
        if (!atSettings) {
            state.SkipWithError("no \"Sair\" on the settings page");
            break;
        }
        // The button is looked up again: the page may have been laid out anew.
        const bool asked = watchStep(
            "logout_click",
            [&] {
                if (auto* out = shown<QAbstractButton>(window, QStringLiteral("settingsNavLogout")))
                    out->click();
            },
            [&] { return confirmButton() != nullptr; }, kUserPauseMs);
        if (!asked) {
            state.SkipWithError("no confirmation after \"Sair\"");
            break;
        }
        const bool signedOut = watchStep(
            "confirm_click",
            [&] {
                if (QAbstractButton* confirm = confirmButton()) confirm->click();
            },
            loginShown, 0);
        if (!signedOut) {
            state.SkipWithError("no login page after signing out");
            break;
        }
        // What the session held is let go on later turns, the login page
        // already shown: that is part of signing out as the user sees it.
        // The window's own loop deletes the replaced main window on a turn
        // of its own; this loop is nested in the sign-out's, where Qt leaves
        // that deletion for later, so it is done here, as settle() does.
        watchStep(
            "signed_out",
            [] {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            },
            [] { return true; }, 2000);
        // The whole way out, from the click on "Configurações".
        state.counters["sign_out_stall_ms"] = signOutStall.window;
        state.counters["sign_out_idle_ms"] = signOutStall.idle;
        settle();
        state.counters["signed_out_login_mb"] = statusMegabytes("VmRSS:");
        state.counters["signed_out_heap_mb"] = heapInUseMegabytes();
        // The whole run's peak, the exports included (unless the export's
        // count started afresh above: then the larger of the two parts).
        state.counters["peak_mb"] =
            std::max(statusMegabytes("VmHWM:"), state.counters["loading_peak_mb"].value);

        // The benchmark's credential entry goes with it.
        auto removed = PreferenceStore::instance().removeAuthToken();
        waitUntil([&] { return removed.isReady(); }, kStepMs);
    }
    PreferenceStore::setInstance(nullptr);
}

// The credential store is the system's keyring: behind a locked one, signing
// in would wait on its password prompt and the run would stop there. So the
// benchmark runs itself again inside a private session bus with a keyring of
// its own, unlocked, in a throw-away folder, as scripts/test runs the tests.
// Without dbus-run-session it goes on in the session it has; without a
// keyring daemon the program keeps the session for the run only.
void runInPrivateSession(char** argv) {
    if (qEnvironmentVariableIsSet("QUORVEL_BENCH_PRIVATE_SESSION")) return;
    qputenv("QUORVEL_BENCH_PRIVATE_SESSION", "1");
    static const char* const script =
        "d=$(mktemp -d) && chmod 700 \"$d\" && export XDG_DATA_HOME=\"$d/data\" "
        "XDG_RUNTIME_DIR=\"$d/run\" && mkdir -p \"$d/data\" \"$d/run\" && chmod 700 \"$d/run\"; "
        "eval \"$(printf pw | gnome-keyring-daemon --daemonize --unlock --components=secrets "
        "2>/dev/null)\"; export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK; "
        "\"$0\" \"$@\"; status=$?; rm -rf \"$d\"; exit $status";
    std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                            const_cast<char*>("sh"), const_cast<char*>("-c"),
                            const_cast<char*>(script)};
    for (char** arg = argv; *arg; ++arg) args.push_back(*arg);
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "dbus-run-session not found: running in the current session\n");
}

// "--products=N" (100,000 unless given) is taken out before the benchmark
// library reads the rest.
int takeProductCount(int& argc, char** argv) {
    int count = 100'000;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!arg.startsWith("--products=")) continue;
        count = arg.mid(11).toInt();
        std::copy(argv + i + 1, argv + argc + 1, argv + i);
        --argc;
        break;
    }
    return count;
}

// With QUORVEL_BENCH_SLOW_EVENTS_MS set, every event the window's thread
// spends that long on is printed (receiver, event type, depth), innermost
// first: what a stall above was made of.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_thresholdMs <= 0) return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const QByteArray what =
            QByteArray(receiver->metaObject()->className()) + '/' + receiver->objectName().toUtf8();
        const int type = int(event->type());
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 ms = timer.elapsed();
        if (ms >= m_thresholdMs)
            std::fprintf(stderr, "slow event %*s%lld ms: %s type %d\n", m_depth * 2, "",
                         static_cast<long long>(ms), what.constData(), type);
        return done;
    }

private:
    int m_thresholdMs = qEnvironmentVariableIntValue("QUORVEL_BENCH_SLOW_EVENTS_MS");
    int m_depth = 0;
};

}  // namespace

int main(int argc, char** argv) {
    runInPrivateSession(argv);
    const int count = takeProductCount(argc, argv);
    setUpHeap();
    startFontWarmUp();
    startSessionBusWarmUp();
    window_shell::setSystemOverlayStyle(AppTheme::primary);
    TimedApplication app(argc, argv);
    // As main.cpp: the bus lookup's thread is joined before the application
    // object goes, or the run ends in std::terminate.
    const auto busLookupEnded = qScopeGuard([] { finishSessionBusWarmUp(); });
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (count <= 0) return 1;
    benchmark::RegisterBenchmark("BM_StockPageMemory", BM_StockPageMemory)
        ->Arg(count)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
