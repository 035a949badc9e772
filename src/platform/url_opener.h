#pragma once

#include <QUrl>
#include <memory>

// Opens addresses in the user's default browser. Kept behind this interface
// so that tests can see what would be opened without starting a browser.
class UrlOpener {
public:
    virtual ~UrlOpener();

    // Whether the address can be handed to the desktop at all.
    virtual bool canLaunch(const QUrl& url) = 0;
    // Throws AppException when the desktop refuses the address.
    virtual void openUrl(const QUrl& url) = 0;

    // The program's opener (the desktop's unless a test put another in place).
    static UrlOpener& instance();
    // Null puts the desktop's opener back.
    static void setInstance(std::unique_ptr<UrlOpener> opener);
};

// The desktop's opener, through QDesktopServices.
class DesktopUrlOpener : public UrlOpener {
public:
    bool canLaunch(const QUrl& url) override;
    void openUrl(const QUrl& url) override;
};
