#pragma once

#include <QString>

// Settings of the installation: read once from quorvel.ini beside the
// executable, falling back to the defaults compiled in at build time.
// Secrets here (the payment access token) are never logged.
class AppConfig {
public:
    static QString apiRoot();
    static QString siteRoot();
    static QString supportEmail();
    static QString paymentApiRoot();
    static QString paymentAccessToken();
    static QString pixNotificationUrl();
    // Common name of the certificate that signs the vendor's installers
    // (update/publisher); empty refuses every downloaded installer.
    static QString updatePublisher();

    // Empty when the API root may be used; otherwise why requests are refused.
    static QString apiRootProblem();
    static bool isApiRootAcceptable(const QString& root);

    // Tests and the stand-in backend point the client elsewhere.
    static void setApiRoot(const QString& root);
    static void setSiteRoot(const QString& root);
    static void setSupportEmail(const QString& email);
    static void setUpdatePublisher(const QString& publisher);
};
