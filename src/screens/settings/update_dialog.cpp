/*
 * Presents an offered update as a dialog: a title row, a scrolling body with the version, date and
 * size rows, the optional notes and a hidden progress area, and, for a mandatory update, a refusal
 * box beside the action buttons. The state lives in the flags m_downloading, m_installing,
 * m_cancelling and m_sizeUnknown and in the texts m_status and m_refusal. Every change to them
 * goes through refresh(), which derives what is visible and enabled and emits stateChanged.
 * "Atualizar Agora" runs _startUpdate, then _downloadAndInstall: the service's download with
 * progress callbacks, a pause, then installUpdate. Failures end in _showError or
 * _showErrorWithManualOption. open() puts the dialog on a DialogRoute whose dismiss guard asks
 * mayClose(), and each coroutine re-checks a QPointer to the dialog after every co_await, since
 * the dialog may be gone by then.
 */
#include "screens/settings/update_dialog.h"

#include <qcoro/qcorotimer.h>
#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

#include "platform/url_opener.h"
#include "services/update_service.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/note_box.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// The dialog's texts wrap to its width.
QLabel* wrappedLabel(const QString& text, const QString& style, QWidget* parent) {
    QLabel* label = plainLabel(text, style, parent);
    // A word-wrapped QLabel reports height-for-width, which FittingScrollArea passes on to the
    // dialog.
    label->setWordWrap(true);
    return label;
}

// Scrolls only when the dialog cannot grow any further: it asks for the whole
// height of its content, and the dialog caps it to the window.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Asks for the content's full hint plus the frame on both sides. With the NoFrame set in the
    // constructor, f is 0, so the hint is exactly the body's.
    QSize sizeHint() const override {
        QWidget* content = widget();
        if (!content) return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        return {content->sizeHint().width() + f, content->sizeHint().height() + f};
    }
    // Width 0 and height 80 let the dialog squeeze the area down to 80 px, below which the body
    // scrolls instead.
    QSize minimumSizeHint() const override { return {0, 80}; }
    // Wrapped lines make the content taller as the dialog gets narrower.
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    // Only called when hasHeightForWidth() is true, which already requires widget() to be
    // non-null. The frame is taken off before asking the content and added back after.
    int heightForWidth(int width) const override {
        const int f = 2 * frameWidth();
        return widget()->heightForWidth(width - f) + f;
    }
};

// Megabytes with one decimal and a point: bytes / 1024 / 1024.
QString megabytes(qint64 bytes) {
    // Example: 1,572,864 bytes gives 1.5, and 5,242,880 gives 5.0.
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1);
}

// The download-error dialog: the message and the offer to fetch the
// installer by hand. Closes with true for "Abrir no Navegador".
QWidget* manualDownloadContent(const QString& message) {
    // The widget has no parent. Object names let style sheets and lookups by name find each piece.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("updateDownloadError"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto* title = new QHBoxLayout;
    title->setSpacing(12);
    title->addWidget(iconLabel(QStringLiteral("error"), AppTheme::error, 28, content));
    title->addWidget(wrappedLabel(QStringLiteral("Erro no Download"),
                                  QStringLiteral("font-size: 20px; font-weight: 700;"), content),
                     1);
    layout->addLayout(title);

    QLabel* text = wrappedLabel(
        message, QStringLiteral("font-size: 15px; color: " QSS_TEXT_SECONDARY ";"), content);
    text->setObjectName(QStringLiteral("updateDownloadErrorMessage"));
    layout->addWidget(text);

    auto* box = new QFrame(content);
    box->setObjectName(QStringLiteral("updateManualBox"));
    setVariant(box, Variant::PlainBox, Tone::Info);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    boxLayout->setSpacing(12);
    boxLayout->addWidget(iconLabel(QStringLiteral("info"), AppTheme::infoDark, 22, box), 0,
                         Qt::AlignTop);
    auto* boxText = new QVBoxLayout;
    boxText->setSpacing(4);
    boxText->addWidget(
        wrappedLabel(QStringLiteral("Download Manual"),
                     QStringLiteral("font-weight: 700; color: " QSS_ON_INFO_CONTAINER ";"), box));
    boxText->addWidget(wrappedLabel(
        QStringLiteral("Você pode baixar o instalador manualmente através do navegador."),
        QStringLiteral("font-size: 13px; color: " QSS_INFO_TEXT ";"), box));
    boxLayout->addLayout(boxText, 1);
    layout->addWidget(box);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* close = createDialogButton(QStringLiteral("Fechar"), DialogButtonStyle::Text,
                                            AppTheme::textSubtle, content);
    close->setObjectName(QStringLiteral("updateManualClose"));
    QPushButton* open = createDialogButton(QStringLiteral("Abrir no Navegador"),
                                           DialogButtonStyle::Filled, AppTheme::infoDark, content);
    open->setObjectName(QStringLiteral("updateManualOpen"));
    open->setIcon(AppIcons::icon(QStringLiteral("open_in_browser"), Qt::white, 18));
    // Each connection uses its button as the context object, so it ends with the button. "Fechar"
    // closes with false and "Abrir no Navegador" with true.
    QObject::connect(close, &QPushButton::clicked, close, [close] { closeWithFalse(close); });
    QObject::connect(open, &QPushButton::clicked, open, [open] { closeWithTrue(open); });
    actions->addWidget(close);
    actions->addWidget(open);
    layout->addLayout(actions);
    return content;
}

// The notes in one read-only view of plain text, as tall as they are up to a
// cap, scrolling beyond it; one widget whatever the number of entries.
class ChangelogView : public QTextEdit {
public:
    // Cap in pixels on the view's height, frame included; taller notes scroll inside the view.
    static constexpr int kMaxHeight = 180;

    // Plain text that can be selected but not edited. The Fixed vertical policy leaves its height
    // to fit() alone, which reruns whenever the document layout's size changes, for example on
    // inserted text or rewrapping at a new width.
    explicit ChangelogView(QWidget* parent) : QTextEdit(parent) {
        setReadOnly(true);
        setAcceptRichText(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        document()->setDocumentMargin(0);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this](const QSizeF& size) { fit(size.height()); });
    }

private:
    void fit(qreal contentHeight) {
        // Example: content 95.3 px high gives 96 (the frame is 0), and content 400 px high is
        // capped at 180.
        const int height = qMin(kMaxHeight, qCeil(contentHeight) + 2 * frameWidth());
        // Nothing changed, so the scroll area is not told again.
        if (height == this->height() && height == minimumHeight()) return;
        setFixedHeight(height);
        // The dialog's scroll area sizes itself to its content, but hears
        // nothing of a change inside it: tell it, so the dialog fits again.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            // Only the nearest enclosing QScrollArea is told; the loop stops there.
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->updateGeometry();
                break;
            }
        }
    }
};

// Line breaks inside an entry stay inside its paragraph, under its bullet.
QString oneParagraph(QString text) {
    // "\r\n" goes first, so that the pair becomes one separator and not two: "a\r\nb" becomes "a",
    // LineSeparator, "b".
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    // A LineSeparator breaks the line inside the same block, so the hanging-indent format of the
    // entry covers all of its lines.
    for (const QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::ParagraphSeparator)})
        text.replace(c, QChar::LineSeparator);
    return text;
}

// A plain function, not a capturing lambda: the coroutine keeps its own copy.
QCoro::Task<bool> mayCloseNow(QPointer<UpdateDialog> dialog) {
    // A dialog that no longer exists yields false, so the close is refused.
    co_return dialog && dialog->mayClose();
}

}  // namespace

// Builds the layout from top to bottom. isMandatory() picks the badge and adds the notice and the
// refusal box. The final refresh() then sets the idle look: progress, "Cancelar" and "Sair"
// hidden.
UpdateDialog::UpdateDialog(UpdateInfo info, std::shared_ptr<UpdateService> service, QWidget* parent)
    : QWidget(parent), m_info(std::move(info)), m_service(std::move(service)) {
    setObjectName(QStringLiteral("updateDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    // Title: the badge and the record's title.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("updateDialogBadge"));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    // A mandatory update gets the priority icon in the error colour; any other gets the update
    // icon in the info colour.
    badge->setPixmap(AppIcons::pixmap(
        isMandatory() ? QStringLiteral("priority_high") : QStringLiteral("system_update"),
        isMandatory() ? AppTheme::error : AppTheme::infoDark, 24, devicePixelRatioF()));
    setVariant(badge, Variant::PlainBox, isMandatory() ? Tone::Danger : Tone::Info);
    titleRow->addWidget(badge);
    // Falls back to "Nova Versão Disponível" when the record carries no title.
    QLabel* title = wrappedLabel(m_info.title.value_or(QStringLiteral("Nova Versão Disponível")),
                                 QStringLiteral("font-size: 20px; font-weight: 700;"), this);
    title->setObjectName(QStringLiteral("updateDialogTitle"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // Content, scrolling when it does not fit.
    auto* scroll = new FittingScrollArea(this);
    scroll->setObjectName(QStringLiteral("updateDialogScroll"));
    // The body is resized to the area's width, so the wrapped labels inside it wrap to that width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("updateDialogBody"));
    setVariant(body, Variant::Surface);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    content->addWidget(_buildInfoRow(QStringLiteral("new_releases"), QStringLiteral("Nova Versão"),
                                     m_info.version));
    content->addWidget(_buildInfoRow(QStringLiteral("calendar_today"), QStringLiteral("Lançamento"),
                                     _formatDate(m_info.releaseDate)));
    content->addWidget(_buildInfoRow(QStringLiteral("storage"), QStringLiteral("Tamanho"),
                                     QString::number(m_info.fileSizeMb) + QStringLiteral(" MB")));
    content->addWidget(divider(body, AppTheme::border));
    // The heading and the view are added only when there is at least one entry.
    if (!m_info.changelog.isEmpty()) {
        QLabel* heading = wrappedLabel(QStringLiteral("Novidades:"),
                                       QStringLiteral("font-size: 15px; font-weight: 700;"), body);
        heading->setObjectName(QStringLiteral("updateChangelogHeading"));
        content->addWidget(heading);
        content->addWidget(buildChangelog(body));
    }

    // Always built; refresh() shows it only while a download or an install is under way.
    m_progressBox = new QWidget(body);
    m_progressBox->setObjectName(QStringLiteral("updateProgressBox"));
    auto* progress = new QVBoxLayout(m_progressBox);
    progress->setContentsMargins(0, 6, 0, 0);
    progress->setSpacing(8);
    progress->addWidget(divider(m_progressBox, AppTheme::border));
    m_bar = new QProgressBar(m_progressBox);
    m_bar->setObjectName(QStringLiteral("updateProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    setVariant(m_bar, Variant::ThinProgress, Tone::Info);
    progress->addWidget(m_bar);
    // Starts empty; refresh() copies m_status into it.
    m_statusLabel = wrappedLabel(
        QString(), QStringLiteral("font-size: 12px; color: " QSS_TEXT_SUBTLE ";"), m_progressBox);
    m_statusLabel->setObjectName(QStringLiteral("updateStatus"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    progress->addWidget(m_statusLabel);
    content->addWidget(m_progressBox);

    if (isMandatory()) {
        const NoteBox notice =
            noteBox(Tone::Danger,
                    QStringLiteral("Esta atualização é obrigatória para continuar usando o app."),
                    body, QStringLiteral("warning"));
        notice.box->setObjectName(QStringLiteral("updateMandatoryNotice"));
        content->addWidget(notice.box);
    }
    // When the area is taller than the content, the stretch keeps the rows at the top.
    content->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // Why a mandatory update failed, and the installer by hand: beside the
    // actions, so that no scrolling hides it.
    if (isMandatory()) {
        // Exists only for a mandatory update. Otherwise m_refusalBox, m_refusalText and m_browser
        // stay null, and refresh() checks m_refusalBox before touching them.
        m_refusalBox = new QFrame(this);
        m_refusalBox->setObjectName(QStringLiteral("updateRefusal"));
        setVariant(m_refusalBox, Variant::Box, Tone::Neutral);
        auto* refusal = new QHBoxLayout(m_refusalBox);
        refusal->setContentsMargins(12, 4, 4, 10);
        refusal->setSpacing(10);
        // Level with the heading, which the button beside it makes taller.
        auto* iconColumn = new QVBoxLayout;
        iconColumn->setContentsMargins(0, 11, 0, 0);
        iconColumn->addWidget(
            iconLabel(QStringLiteral("error"), AppTheme::error, 20, m_refusalBox));
        iconColumn->addStretch(1);
        refusal->addLayout(iconColumn);
        auto* refusalText = new QVBoxLayout;
        refusalText->setSpacing(2);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(plainLabel(QStringLiteral("Falha na atualização"),
                                      QStringLiteral("font-size: 13px; font-weight: 700; "
                                                     "color: " QSS_DANGER_DEEP "; border: none;"),
                                      m_refusalBox),
                           1);
        m_browser = createDialogButton(QStringLiteral("Abrir no Navegador"),
                                       DialogButtonStyle::Text, AppTheme::infoDark, m_refusalBox);
        m_browser->setObjectName(QStringLiteral("updateOpenBrowser"));
        m_browser->setIcon(
            AppIcons::icon(QStringLiteral("open_in_browser"), AppTheme::infoDark, 18));
        heading->addWidget(m_browser, 0, Qt::AlignVCenter);
        refusalText->addLayout(heading);
        m_refusalText = wrappedLabel(
            QString(),
            QStringLiteral("font-size: 13px; color: " QSS_TEXT_SECONDARY "; border: none;"),
            m_refusalBox);
        m_refusalText->setObjectName(QStringLiteral("updateRefusalMessage"));
        // The failure text can be selected by mouse, for example to copy it.
        m_refusalText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        refusalText->addWidget(m_refusalText);
        refusal->addLayout(refusalText, 1);
        layout->addWidget(m_refusalBox);
        // The handler checks isIdle() itself and does not rely on the box being hidden while work
        // is under way.
        connect(m_browser, &QPushButton::clicked, this, [this] {
            if (isIdle()) openInBrowser();
        });
    }

    // Actions.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    // All four buttons are always created; refresh() decides which of them show.
    m_later = createDialogButton(QStringLiteral("Depois"), DialogButtonStyle::Text,
                                 AppTheme::textSubtle, this);
    m_later->setObjectName(QStringLiteral("updateLater"));
    m_quit =
        createDialogButton(QStringLiteral("Sair"), DialogButtonStyle::Text, AppTheme::error, this);
    m_quit->setObjectName(QStringLiteral("updateQuit"));
    m_update = createDialogButton(QStringLiteral("Atualizar Agora"), DialogButtonStyle::Filled,
                                  AppTheme::infoDark, this);
    m_update->setObjectName(QStringLiteral("updateNow"));
    m_update->setIcon(AppIcons::icon(QStringLiteral("download"), Qt::white, 18));
    // Makes "Atualizar Agora" the default button, so Enter starts the update.
    m_update->setDefault(true);
    m_cancel = createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Text,
                                  AppTheme::textSubtle, this);
    m_cancel->setObjectName(QStringLiteral("updateCancel"));
    // cancelDownload() guards itself against an idle dialog and against repeated presses.
    connect(m_cancel, &QPushButton::clicked, this, &UpdateDialog::cancelDownload);
    connect(m_later, &QPushButton::clicked, this, [this] {
        // Closes only when idle and not mandatory, the same rule as the dismiss guard.
        if (mayClose()) closeWithoutValue(this);
    });
    connect(m_quit, &QPushButton::clicked, this, [this] {
        // Leaving the program through the service is allowed only when nothing is under way.
        if (isIdle()) m_service->exitProgram();
    });
    connect(m_update, &QPushButton::clicked, this, [this] {
        if (isIdle()) _startUpdate();
    });
    // After the stretch the buttons sit at the right, in the order Cancelar, Depois, Sair,
    // Atualizar Agora.
    actions->addWidget(m_cancel);
    actions->addWidget(m_later);
    actions->addWidget(m_quit);
    actions->addWidget(m_update);
    layout->addLayout(actions);

    refresh();
}

UpdateDialog::~UpdateDialog() = default;

QWidget* UpdateDialog::_buildInfoRow(const QString& icon, const QString& label,
                                     const QString& value) {
    // The row has no parent until the caller adds it to a layout. The icon label, first parented
    // to the dialog, moves into the row when the row's layout takes it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(icon, AppTheme::textMuted, 18, this));
    layout->addWidget(wrappedLabel(label + QStringLiteral(": "),
                                   QStringLiteral("font-size: 14px; font-weight: 600;"), row));
    QLabel* text =
        wrappedLabel(value, QStringLiteral("font-size: 14px; color: " QSS_TEXT_SECONDARY ";"), row);
    // The name is built from the label, for example "updateInfo_Tamanho".
    text->setObjectName(QStringLiteral("updateInfo_") + label);
    layout->addWidget(text, 1);
    return row;
}

QTextEdit* UpdateDialog::buildChangelog(QWidget* parent) {
    auto* view = new ChangelogView(parent);
    view->setObjectName(QStringLiteral("updateChangelog"));
    view->setStyleSheet(
        QStringLiteral("QTextEdit#updateChangelog { background: white; color: " QSS_TEXT_SECONDARY
                       "; font-size: 14px; }"));
    // Applies the style sheet's 14px font now, so the bullet below is measured in the font the
    // view will draw with.
    view->ensurePolished();
    // The bullet hangs in the margin, so that a long entry wraps under its own text.
    const qreal bullet = view->fontMetrics().horizontalAdvance(QStringLiteral("• "));
    // The left margin equals the bullet's width and the first-line indent is minus that width. The
    // bullet therefore starts at 0, and wrapped lines line up under the text after it.
    QTextBlockFormat entry;
    entry.setLeftMargin(bullet);
    entry.setTextIndent(-bullet);
    entry.setBottomMargin(4);
    QTextCursor cursor(view->document());
    qsizetype shown = 0;
    qsizetype characters = 0;
    for (const QString& line : m_info.changelog) {
        // Both limits are checked before an entry, so the entry that crosses 20,000 characters is
        // still shown. Example: entries over 500 characters count 501 each, ellipsis included;
        // after 39 the sum is 19,539, so the 40th is shown and the 41st is not.
        if (shown == kMaxChangelogEntries || characters >= kMaxChangelogChars) break;
        const QString text = line.size() > kMaxChangelogEntryChars
                                 ? line.left(kMaxChangelogEntryChars) + QStringLiteral("…")
                                 : line;
        // The document already holds one empty block, so a new block starts only from the second
        // entry.
        if (shown > 0) cursor.insertBlock();
        cursor.setBlockFormat(entry);
        cursor.insertText(QStringLiteral("• ") + oneParagraph(text));
        characters += text.size();
        ++shown;
    }
    // Counts every entry left out, whether by the entry cap or the character cap. Example: 250
    // entries with 200 shown gives "… e mais 50 itens"; a single one left out takes the singular
    // text.
    const qsizetype omitted = m_info.changelog.size() - shown;
    if (omitted > 0) {
        // A default block format, so the summary line has no hanging indent.
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertText(omitted == 1 ? QStringLiteral("… e mais 1 item")
                                       : QStringLiteral("… e mais %1 itens").arg(omitted));
    }
    // Puts the cursor at the start, so the view opens at the top of the notes.
    view->moveCursor(QTextCursor::Start);
    return view;
}

void UpdateDialog::noteFailure(const QString& message) {
    // An optional update never records a refusal, so its refusal text stays empty and "Sair" never
    // shows for it.
    if (isMandatory()) m_refusal = message;
}

void UpdateDialog::openInBrowser() {
    // Checked before the error is shown, in case the dialog was deleted meanwhile.
    QPointer<UpdateDialog> self(this);
    const Outcome<void> opened = attemptNow([this] {
        // The address is parsed in strict mode. A scheme other than http or https, or one the
        // opener cannot launch, opens nothing and shows no error.
        const QUrl url(m_info.downloadUrl, QUrl::StrictMode);
        // Only a web address goes to the browser, never a file or a program.
        const QString scheme = url.scheme().toLower();
        const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
        UrlOpener& opener = UrlOpener::instance();
        if (web && opener.canLaunch(url)) opener.openUrl(url);
    });
    // An error message appears only when attemptNow reports a failure and the dialog still exists.
    if (!opened.ok() && self)
        showErrorMessage(
            self,
            QStringLiteral("Erro ao abrir navegador: %1").arg(failureDetail(opened.reason())));
}

QString UpdateDialog::_formatDate(const QString& date) {
    // Reverses three dash-separated pieces: "a-b-c" becomes "c/b/a". A text with any other number
    // of pieces is returned unchanged.
    const QStringList pieces = date.split(QLatin1Char('-'));
    if (pieces.size() != 3) return date;
    return pieces[2] + QLatin1Char('/') + pieces[1] + QLatin1Char('/') + pieces[0];
}

void UpdateDialog::refresh() {
    // Every visible state is derived from the flags here, so callers change the flags first and
    // then call refresh().
    const bool working = !isIdle();
    m_progressBox->setVisible(working);
    // Installing, or downloading without an announced size, gives a busy bar. Otherwise the bar
    // uses a 0–1000 scale: a progress of 0.4237 becomes 423.
    if (m_installing || (m_downloading && m_sizeUnknown)) {
        m_bar->setRange(0, 0);  // runs without a fraction
    } else {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(m_progress * 1000));
    }
    m_statusLabel->setText(m_status);
    // The refusal shows only when idle and only if a reason was noted, which happens for mandatory
    // updates alone.
    const bool refused = !working && !m_refusal.isEmpty();
    if (m_refusalBox) {
        m_refusalText->setText(m_refusal);
        m_refusalBox->setVisible(refused);
    }
    // "Depois" shows when idle and not mandatory; "Sair" only while a refusal is shown; "Cancelar"
    // only while downloading, and it is disabled once a cancel was asked.
    m_later->setVisible(!working && !isMandatory());
    m_quit->setVisible(refused);
    m_update->setVisible(!working);
    m_cancel->setVisible(m_downloading);
    m_cancel->setEnabled(!m_cancelling);
    // Back from a download the focus left with "Cancelar" and could land on
    // "Sair": it goes to the retry, so a stray Enter never ends the program.
    if (m_shownWorking && !working) m_update->setFocus(Qt::OtherFocusReason);
    m_shownWorking = working;
    // The dialog grows to show the progress, and shrinks back.
    if (QWidget* body = m_progressBox->parentWidget()) body->updateGeometry();
    if (auto* scroll = findChild<QScrollArea*>()) scroll->updateGeometry();
    // Emitted after every refresh, whether or not anything visible changed.
    emit stateChanged();
}

void UpdateDialog::_showError(const QString& message) {
    // The flags are reset and refresh() runs first, so the actions are back before the message is
    // shown.
    m_downloading = false;
    m_installing = false;
    m_status.clear();
    noteFailure(message);
    refresh();
    showErrorMessage(this, message);
}

// Takes the message by value, because the coroutine can outlive the caller's string while the
// dialog awaits.
QCoro::Task<> UpdateDialog::_showErrorWithManualOption(QString message) {
    m_downloading = false;
    m_installing = false;
    m_status.clear();
    noteFailure(message);
    refresh();
    QPointer<UpdateDialog> self(this);
    // Bound to locals: GCC 12 mishandles temporaries built inside co_await.
    QWidget* content = manualDownloadContent(message);
    DialogOptions options;
    const std::optional<bool> choice = co_await showAppDialog<bool>(content, options, this);
    // Returns unless the dialog still exists and the choice was exactly true. Any other way of
    // closing yields no true and opens nothing.
    if (!self || choice != std::optional<bool>(true)) co_return;
    openInBrowser();
}

QCoro::Task<> UpdateDialog::_startUpdate() {
    // Only self is used after the co_await, since the dialog may have been deleted during the
    // download.
    QPointer<UpdateDialog> self(this);
    const Outcome<void> updated = co_await attempt(_downloadAndInstall());
    if (!updated.ok() && self)
        self->_showError(
            QStringLiteral("Erro ao atualizar: %1").arg(failureDetail(updated.reason())));
}

void UpdateDialog::cancelDownload() {
    // Ignores an idle dialog and a cancel already asked for, so repeated presses or Escapes send a
    // single cancel to the service.
    if (!m_downloading || m_cancelling) return;
    m_cancelling = true;
    // The status and the disabled button appear before the service is asked to stop.
    m_status = QStringLiteral("Cancelando...");
    refresh();
    m_service->cancelDownload();
}

bool UpdateDialog::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the route by open(). Escape while downloading is consumed here and cancels; at
    // any other time the event goes on to the route.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_downloading) {
        cancelDownload();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> UpdateDialog::_downloadAndInstall() {
    QPointer<UpdateDialog> self(this);
    // Resets the flags for a fresh attempt, including the previous refusal, so the refusal box
    // hides while working.
    m_downloading = true;
    m_cancelling = false;
    m_sizeUnknown = false;
    m_refusal.clear();
    m_status = QStringLiteral("Iniciando download...");
    refresh();
    // The button pressed is gone: the focus goes to the one action left.
    m_cancel->setFocus(Qt::OtherFocusReason);

    // A local copy of the shared pointer keeps the service alive across the co_await even if the
    // dialog is deleted.
    const std::shared_ptr<UpdateService> service = m_service;
    // Shared, so the callback's copy and this frame see one string; the last reported error is the
    // one kept.
    auto lastError = std::make_shared<QString>();
    // Callbacks bound to locals: GCC 12 mishandles temporaries built inside co_await.
    const UpdateService::ErrorCallback onError = [lastError](const QString& message) {
        *lastError = message;
    };
    // Reports are ignored once the dialog is gone or a cancel was asked, so "Cancelando..." stays
    // on screen. Example: 3,145,728 of 10,485,760 bytes sets 0.3 and "Baixando... 3.0 MB / 10.0
    // MB".
    const UpdateService::ProgressCallback onProgress = [self](qint64 received, qint64 total) {
        if (!self || self->m_cancelling) return;
        if (total <= 0) {
            // No size announced: what came so far, and a bar without a fraction.
            self->m_sizeUnknown = true;
            self->m_status = QStringLiteral("Baixando... %1 MB").arg(megabytes(received));
        } else {
            self->m_sizeUnknown = false;
            self->m_progress = double(received) / double(total);
            self->m_status = QStringLiteral("Baixando... %1 MB / %2 MB")
                                 .arg(megabytes(received), megabytes(total));
        }
        self->refresh();
    };
    // A copy of the record, passed to the download in place of the member.
    const UpdateInfo offer = m_info;
    const std::optional<QString> file =
        co_await service->downloadUpdate(offer, onError, onProgress);
    // From here on members are touched through this, which is valid only after the check.
    if (!self) co_return;
    // No file while a cancel was asked counts as cancelled: no error dialog, and for a mandatory
    // update the service's cancel text becomes the refusal.
    if (!file && m_cancelling) {
        // The user's own choice: no error dialog; a mandatory update shows
        // its way out, an optional one is simply idle again.
        m_downloading = false;
        m_cancelling = false;
        m_status.clear();
        noteFailure(UpdateService::cancelledText());
        refresh();
        co_return;
    }
    // A file that arrived despite a cancel request goes on to the install, with the cancel flag
    // cleared.
    m_cancelling = false;
    if (!file) {
        // Uses the service's last error when it reported one, otherwise a generic retry message.
        // The helper resets the flags.
        const QString message =
            lastError->isEmpty() ? QStringLiteral("Erro ao baixar a atualização. Tente novamente.")
                                 : *lastError;
        co_await _showErrorWithManualOption(message);
        co_return;
    }
    // Installing makes the bar a busy bar with the preparation text.
    m_downloading = false;
    m_installing = true;
    m_status = QStringLiteral("Preparando instalação...");
    refresh();
    // The pause is 1000 ms unless setInstallDelay() changed it.
    const std::chrono::milliseconds delay = m_installDelay;
    co_await QCoro::sleepFor(delay);
    if (!self) co_return;
    // The path is copied into a local before the next co_await.
    const QString installer = *file;
    const bool started = co_await service->installUpdate(installer);
    if (!self) co_return;
    // Once the installer runs the program is ending: the dialog stays as it is.
    if (!started) _showError(QStringLiteral("Erro ao iniciar a instalação. Tente novamente."));
}

DialogRoute* UpdateDialog::open(QWidget* context, UpdateDialog* dialog) {
    // The route keeps the width between 440 and 520 px, and focus starts on "Atualizar Agora".
    DialogOptions options;
    // Every request to close goes through the guard: a mandatory update
    // refuses it always.
    options.barrierDismissible = true;
    options.minWidth = 440;
    options.maxWidth = 520;
    options.objectName = QStringLiteral("updateDialogRoute");
    options.focus = dialog->m_update;
    DialogRoute* route = openDialog(dialog, std::move(options), context);
    // Escape reaches the layer whichever widget has the focus.
    route->installEventFilter(dialog);
    QPointer<UpdateDialog> guarded(dialog);
    // The guard holds a QPointer, so a deleted dialog makes it refuse rather than dereference.
    route->setDismissGuard([guarded] { return mayCloseNow(guarded); });
    return route;
}

QCoro::Task<> UpdateDialog::show(QWidget* context, UpdateInfo info,
                                 std::shared_ptr<UpdateService> service) {
    // The dialog is created without a parent and handed to the route. The route's result is
    // awaited and discarded.
    DialogRoute* route = open(context, new UpdateDialog(std::move(info), std::move(service)));
    co_await route->result();
}
