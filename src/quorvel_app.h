#pragma once

#include <QObject>

class AppWindow;
class Navigator;

// The application root: registers the app-wide observable models (created on
// first look-up), the named routes and the theme, and makes the start screen
// the home page of the window.
class QuorvelApp : public QObject {
    Q_OBJECT
public:
    QuorvelApp();
    ~QuorvelApp() override;

    // Registers models, routes and theme and builds the window (not shown yet).
    AppWindow* build();
    AppWindow* window() const { return m_window; }

    // Tells the user, after the first frame, what kept the installation's
    // settings from being read (console and message, with the file's path);
    // from then on preferences that cannot be saved are reported the same way.
    // Also removes installers left by a download that never ended.
    void reportStartProblems();

    // The system's credential store, for the login token of the default
    // preference store.
    static void installCredentialStore();
    static void registerProviders();
    static void registerRoutes(Navigator* navigator);
    static void applyTheme();
    // Qt's own texts in Brazilian Portuguese (file dialog, standard buttons),
    // from the system's Qt translations; without them Qt speaks English.
    static void installTranslations();
    static const char* applicationTitle() { return "Quorvel"; }

private:
    AppWindow* m_window = nullptr;
};
