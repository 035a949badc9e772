#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

// Network product pictures, each fetched once per run and kept: every card,
// row and preview that shows the same picture shares one download. A picture
// that could not be loaded is remembered as failed and not asked for again.
class ProductImageCache : public QObject {
    Q_OBJECT
public:
    enum class State { Unknown, Loading, Ready, Failed };

    static ProductImageCache& instance();

    State state(const QString& url) const;
    // The picture, once ready.
    std::optional<QImage> image(const QString& url) const;
    // Starts the download unless it ran or runs already.
    void request(const QString& url);
    // Forgets every picture: at sign-out (the next company has its own), and
    // between tests. A download under way is dropped when it ends.
    void clear();

    // How many downloads were started (tests check that a picture is fetched once).
    int downloadsStarted() const { return m_started; }

signals:
    // A download ended; `ok` false means the placeholder stays.
    void finished(const QString& url, bool ok);

private:
    explicit ProductImageCache(QObject* parent = nullptr);

    QHash<QString, QImage> m_images;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    int m_started = 0;
    quint64 m_generation = 0;
};
