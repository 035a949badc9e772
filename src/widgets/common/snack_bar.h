#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

class OverlayHost;
class QTimer;
class QVariantAnimation;
class QWidget;

struct SnackBarAction {
    QString label{};
    std::function<void()> onPressed{};
    QColor textColour = Qt::white;
};

struct SnackBarOptions {
    QColor backgroundColour{};  // invalid: dark grey
    int durationMs = 4000;
    std::optional<SnackBarAction> action{};
    QString icon{};         // icon name (AppIcons) before the text, in white
    bool floating = false;  // a rounded box clear of the edges instead of a full-width bar
};

// The short messages at the bottom of a window, shown one at a time in the
// order they were asked for. Each stays for its duration, then the next one
// comes. They are drawn above sheets and panels, so a message sent from
// inside a panel is seen.
class SnackBarMessenger : public QObject {
    Q_OBJECT
public:
    explicit SnackBarMessenger(OverlayHost* host);
    ~SnackBarMessenger() override;

    // The messenger of the window that holds `context` (the AppWindow's by default).
    static SnackBarMessenger* of(const QWidget* context = nullptr);

    void showSnackBar(const QString& text, SnackBarOptions options = {});
    // A message with content of its own (the messenger takes `content`).
    void showSnackBar(QWidget* content, SnackBarOptions options = {});
    // A text message that stands for something under way: dismissSnackBar
    // with the returned content takes it back, shown or waiting.
    QPointer<QWidget> showStandingSnackBar(const QString& text, SnackBarOptions options = {});

    // Slides the current message out; the next one follows.
    void hideCurrentSnackBar();
    // Removes the current message at once; the next one follows.
    void removeCurrentSnackBar();
    // Drops the waiting messages and hides the current one.
    void clearSnackBars();
    // Takes back one message with content of its own, one that stands only
    // while something runs: hidden when shown, dropped while it waits.
    void dismissSnackBar(const QWidget* content);

    // Messages keep off `column` while it is shown and reaches the bottom
    // at one side of the window (the till's sidebar, whose foot holds its
    // main buttons): they stand over the rest of the width.
    void keepOff(QWidget* column);

    bool isShowing() const { return m_current != nullptr; }
    QWidget* currentSnackBar() const { return m_current; }
    QString currentText() const { return m_currentText; }
    QColor currentColour() const { return m_currentColour; }
    int queuedCount() const { return int(m_queue.size()); }

    void raiseCurrent();

    // What the message covers at the bottom of the window, in coverArea()'s
    // coordinates; empty while none stands at the bottom.
    QRect bottomCover() const { return m_bottomCover; }
    QWidget* coverArea() const;

signals:
    // Every request, when it is made (it may wait in the queue).
    void snackBarRequested(const QString& text, const QColor& colour);
    void snackBarShown(const QString& text, const QColor& colour);
    // Each time bottomCover() changes, frame by frame while it moves, so a
    // floating button can rise above the message the way sheets keep clear.
    void bottomCoverChanged(const QRect& cover);

private:
    struct Entry {
        QString text;
        QPointer<QWidget> content;
        SnackBarOptions options;
    };
    void enqueue(Entry entry);
    void showNext();
    void place();
    // Where the open sheets, panels and dialogs of the window rest, in the target's coordinates.
    QList<QRect> openSurfaces();
    void onMotionFinished();
    void setBottomCover(const QRect& cover);

    OverlayHost* m_host;
    QList<Entry> m_queue;
    QPointer<QWidget> m_current;
    QList<QPointer<QWidget>> m_keptOff;
    QString m_currentText;
    QColor m_currentColour;
    bool m_currentPlain = false;
    bool m_currentFloating = false;
    bool m_leaving = false;
    QRect m_bottomCover;
    QTimer* m_timer;
    QVariantAnimation* m_motion;
};

// The usual messages of the screens: the brand green for success,
// red for failures, orange for warnings, or a colour of the caller's.
// `icon` (AppIcons) stands before the text in white.
void showSnackBar(QWidget* context, const QString& text, const QColor& colour,
                  int durationMs = 4000, const QString& icon = {});
void showSuccessMessage(QWidget* context, const QString& text, int durationMs = 4000);
void showErrorMessage(QWidget* context, const QString& text, int durationMs = 4000);
void showWarningMessage(QWidget* context, const QString& text, int durationMs = 4000);
