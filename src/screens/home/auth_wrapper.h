#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

// The start screen, the first page of the window: it restores the sign-in
// after the first frame and shows the loading screen while that runs, then
// the login page when nobody is signed in, else the main window on its first
// section (and asks for the stock checks that are due).
class AuthWrapper : public QWidget {
    Q_OBJECT
public:
    enum class Screen { None, Loading, Login, Home };

    explicit AuthWrapper(QWidget* parent = nullptr);
    ~AuthWrapper() override;

    Screen shownScreen() const { return m_shown; }
    QWidget* currentScreen() const { return m_current; }
    // From the start until the restore has ended (it begins after the first frame).
    bool isRestoring() const { return m_restoreRunning || (m_restoreAsked && !m_restoreDone); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _startRestore();
    void _onAuthChanged();
    void _chooseScreen();
    void _show(Screen screen);
    static QCoro::Task<> _restore(QPointer<AuthWrapper> self);

    QPointer<QWidget> m_current;
    Screen m_shown = Screen::None;
    bool m_restoreRunning = false;
    bool m_choicePending = false;
    bool m_restoreAsked = false;
    bool m_restoreDone = false;
};

// Starts the stock checks due for the session just begun, without waiting
// for them, after the frame that shows the main window. The main window asks
// once per session (AuthProvider::takeNewSession), whichever page opened it:
// the start screen after the restore, or "/home" after a sign-in, a company
// choice or a sign-up.
void startStockChecksAfterSignIn();

// The loading screen of the restore at start.
class StartLoadingScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartLoadingScreen(QWidget* parent = nullptr);
};
