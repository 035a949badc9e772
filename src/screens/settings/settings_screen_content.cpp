// The "Configurações" section of the settings page: its scanner, system and
// advanced cards, and what they read, store and check.
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/package_info.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/user_rights.h"
#include "screens/profile/profile_content_widget.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/update_dialog.h"
#include "screens/users/user_management_screen.h"
#include "services/preference_store.h"
#include "services/settings_service.h"
#include "services/update_service.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/labels.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/when_shown.h"
#include "widgets/theme/app_theme.h"

namespace {

// Every user row in the system card shares this caption width, so their values start at the same x
// position.
constexpr int kLabelColumnWidth = 90;
constexpr int kVersionLabelWidth = 120;  // "Versão do App:" is wider than the user rows' column

// What the settings section shows by right.
namespace Gates {

// True when the user holds either of the two settings rights. buildSettingsContent uses it to
// decide whether to add the scanner card, and advanced builds on it.
bool scanner(const AuthProvider& auth) {
    return auth.hasPermission(QStringLiteral("manage_settings")) ||
           auth.hasPermission(QStringLiteral("manage_settings_limited"));
}

// Anyone who gets the scanner card also gets the advanced card, and "debug" alone is enough for
// it. For example, a user with only "debug" sees the system and advanced cards but no scanner
// card.
bool advanced(const AuthProvider& auth) {
    return scanner(auth) || auth.hasPermission(QStringLiteral("debug"));
}

}  // namespace Gates

// A row of the system card: the label with a colon in a fixed column, the value beside it.
QLabel* infoRow(QVBoxLayout* layout, QWidget* parent, const char* name, const QString& label,
                const QString& value, int labelWidth = kLabelColumnWidth) {
    // The row layout has no parent until layout->addLayout adopts it. The returned value label
    // lets callers change the text later, as the token row does once its reading ends.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* caption = plainLabel(
        label + QLatin1Char(':'),
        QStringLiteral("font-size: 14px; font-weight: 600; color: " QSS_TEXT_SUBTLE ";"), parent);
    // The fixed width keeps each caption in one column whatever its length. The colon is added
    // here, so callers pass the bare label.
    caption->setFixedWidth(labelWidth);
    row->addWidget(caption);
    auto* text = plainLabel(value, QStringLiteral("font-size: 14px; color: " QSS_TEXT ";"), parent);
    // The object name lets the value label be found by name; the caption has none.
    text->setObjectName(QString::fromLatin1(name));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stretch 1 gives the value all the width left over after the caption.
    row->addWidget(text, 1);
    layout->addLayout(row);
    return text;
}

// A white rounded card with a coloured icon badge and a bold title above its rows.
class SettingsCard : public QWidget {
public:
    // The card is built without a parent and is owned by whichever layout or widget it is later
    // added to. The "#name" selector limits the background and border to the card itself, so the
    // labels inside do not each draw a border.
    SettingsCard(const char* name, const QString& icon, const QColor& colour, const QString& title)
        : QWidget(nullptr) {
        setObjectName(QString::fromLatin1(name));
        // A plain QWidget subclass paints its style-sheet background only when this attribute is
        // set.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 16px; "
                                     "border: 1px solid " QSS_DIVIDER "; }")
                          .arg(objectName()));
        m_body = new QVBoxLayout(this);
        m_body->setContentsMargins(20, 20, 20, 20);
        m_body->setSpacing(10);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(12);
        heading->addWidget(new IconTile(icon, colour, 24, tintColour(colour, 30), 40, 10, this));
        heading->addWidget(plainLabel(title, Variant::Title, this), 1);
        m_body->addLayout(heading);
        m_body->addSpacing(4);
    }
    QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

// The scanner option, read together with the options this section keeps
// alongside it.
QCoro::Task<bool> readScanPreview() {
    // init is awaited before any getter. Only the preview value is returned; the other two
    // readings are awaited and their results dropped.
    SettingsService& settings = SettingsService::instance();
    co_await settings.init();
    const bool preview = co_await settings.getShowScanPreview();
    co_await settings.getSoundEnabled();
    co_await settings.getVibrationEnabled();
    co_return preview;
}

// Preview and automatic adding are the two sides of one choice.
QCoro::Task<> storeScanChoice(bool preview) {
    // The two options are always written as opposites. For example, preview false stores auto-add
    // true. The preview write comes first.
    SettingsService& settings = SettingsService::instance();
    co_await settings.setShowScanPreview(preview);
    co_await settings.setAutoAddProduct(!preview);
}

}  // namespace

// Card order is the scanner card (only if Gates::scanner), the system card (always), then the
// advanced card (only if Gates::advanced). The scanner card adds its gap after itself and the
// advanced card adds its gap before itself, so no stray spacing is left when either is missing.
QWidget* SettingsScreen::buildSettingsContent() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsPreferences"));
    // This lets the body follow the viewport's width, so the cards fill the page horizontally and
    // scroll only vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setVariant(scroll, Variant::Clear);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("settingsPreferencesBody"));
    setVariant(content, Variant::Clear);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(4);
    layout->addWidget(plainLabel(
        QStringLiteral("Configurações"),
        QStringLiteral("font-size: 28px; font-weight: 700; color: " QSS_TEXT ";"), content));
    layout->addWidget(
        plainLabel(QStringLiteral("Gerencie suas preferências e configurações do sistema"),
                   QStringLiteral("font-size: 15px; color: " QSS_TEXT_MUTED ";"), content));
    layout->addSpacing(20);
    const AuthProvider& auth = *provider<AuthProvider>();
    if (Gates::scanner(auth)) {
        layout->addWidget(buildScannerCard());
        layout->addSpacing(16);
    }
    layout->addWidget(buildSystemCard());
    if (Gates::advanced(auth)) {
        layout->addSpacing(16);
        layout->addWidget(buildAdvancedCard());
    }
    // The stretch keeps the cards packed at the top when the page is taller than they are.
    layout->addStretch(1);
    // The main window builds this page behind another section while signing in.
    setWidgetWhenShown(scroll, content);
    return scroll;
}

// The switch and subtitle are kept in QPointers, so they read as null once this card is destroyed.
// showScanPreviewState checks them for that reason.
QWidget* SettingsScreen::buildScannerCard() {
    auto* card = new SettingsCard("settingsScannerCard", QStringLiteral("qr_code_scanner"),
                                  AppTheme::infoStrong, QStringLiteral("Scanner"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(
        QStringLiteral("Previsualização do Produto"),
        QStringLiteral("font-size: 15px; font-weight: 600; color: " QSS_TEXT ";"), card));
    m_previewSubtitle = plainLabel(QString(), Variant::Hint, card);
    m_previewSubtitle->setObjectName(QStringLiteral("settingsScanPreviewSubtitle"));
    texts->addWidget(m_previewSubtitle);
    row->addLayout(texts, 1);
    m_previewSwitch = new ToggleSwitch(card);
    m_previewSwitch->setObjectName(QStringLiteral("settingsScanPreviewSwitch"));
    m_previewSwitch->setAccessibleName(QStringLiteral("Previsualização do Produto"));
    // This may still be the default true if _loadSettings has not finished; the later
    // showScanPreviewState call brings the switch into line.
    m_previewSwitch->setChecked(m_scanPreview);
    // Each user flip starts a store that is not awaited. Changes made by code go through
    // showScanPreviewState, which blocks this signal.
    connect(m_previewSwitch, &QAbstractButton::toggled, this,
            [this](bool on) { setScanPreview(on); });
    row->addWidget(m_previewSwitch);
    card->body()->addLayout(row);
    showScanPreviewState();
    return card;
}

// The blocker keeps setChecked from emitting toggled. Without it, every redraw would call
// setScanPreview, store the choice again and show a snack bar.
void SettingsScreen::showScanPreviewState() {
    if (m_previewSwitch) {
        const QSignalBlocker block(m_previewSwitch.data());
        m_previewSwitch->setChecked(m_scanPreview);
    }
    if (m_previewSubtitle)
        m_previewSubtitle->setText(m_scanPreview
                                       ? QStringLiteral("Mostra informações antes de adicionar")
                                       : QStringLiteral("Adiciona produtos automaticamente"));
}

// The user, type, company and token rows appear only for a signed-in user who can manage users.
// The version box is always added.
QWidget* SettingsScreen::buildSystemCard() {
    auto* card = new SettingsCard("settingsSystemCard", QStringLiteral("info"), AppTheme::primary,
                                  QStringLiteral("Informações do Sistema"));
    QVBoxLayout* body = card->body();
    const AuthProvider& auth = *provider<AuthProvider>();
    const std::optional<User>& user = auth.user();
    if (user && UserRights::canManageUsers(auth)) {
        infoRow(body, card, "settingsInfoUser", QStringLiteral("Usuário"), user->name);
        infoRow(body, card, "settingsInfoType", QStringLiteral("Tipo"), user->userType);
        infoRow(body, card, "settingsInfoCompany", QStringLiteral("Empresa"),
                auth.currentCompanyName());
        m_tokenValue =
            infoRow(body, card, "settingsInfoToken", QStringLiteral("Token"), m_tokenText);
        body->addWidget(divider(card, AppTheme::divider));
        // This call is not awaited; readTokenRow later writes into m_tokenValue, if that label
        // still exists.
        readTokenRow();
    }
    auto* version = new QWidget(card);
    version->setObjectName(QStringLiteral("settingsVersionBox"));
    new QVBoxLayout(version);
    version->layout()->setContentsMargins(0, 0, 0, 0);
    version->layout()->setSpacing(6);
    body->addWidget(version);
    // The box is kept so that readVersion can redraw it when the package info arrives.
    m_versionBox = version;
    showVersion();
    return card;
}

// The box is emptied and refilled on each call. For example, the first call without m_version
// shows only the spinner. After readVersion fills m_version, the next call deletes the spinner and
// adds two rows, a divider and the check button.
void SettingsScreen::showVersion() {
    if (!m_versionBox) return;
    auto* layout = static_cast<QVBoxLayout*>(m_versionBox->layout());
    // takeAt(0) returns null once the layout is empty. For items that are not widgets, widget() is
    // null, and deleting null does nothing.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_version) {
        auto* spinner = new CircularProgressIndicator(18, 2, AppTheme::primary, m_versionBox);
        spinner->setObjectName(QStringLiteral("settingsVersionSpinner"));
        layout->addWidget(spinner, 0, Qt::AlignLeft);
        return;
    }
    // Both version rows use the wider caption column, so "Build" lines up with the longer label
    // above it.
    infoRow(layout, m_versionBox, "settingsInfoVersion", QStringLiteral("Versão do App"),
            m_version->first, kVersionLabelWidth);
    infoRow(layout, m_versionBox, "settingsInfoBuild", QStringLiteral("Build"), m_version->second,
            kVersionLabelWidth);
    layout->addWidget(divider(m_versionBox, AppTheme::divider));
    QPushButton* check =
        createDialogButton(QStringLiteral("Verificar Atualizações"), DialogButtonStyle::Filled,
                           AppTheme::primary, m_versionBox);
    check->setObjectName(QStringLiteral("settingsCheckUpdates"));
    check->setIcon(AppIcons::icon(QStringLiteral("system_update"), Qt::white, 20));
    connect(check, &QPushButton::clicked, this, [this] { _checkForUpdates(); });
    layout->addWidget(check, 0, Qt::AlignLeft);
}

// The whole row is a QPushButton holding its own layout of icon and text labels. That way hover,
// focus and clicks act on one control.
QWidget* SettingsScreen::buildAdvancedCard() {
    auto* card = new SettingsCard("settingsAdvancedCard", QStringLiteral("tune"), AppTheme::warning,
                                  QStringLiteral("Configurações Avançadas"));
    auto* reset = new QPushButton(card);
    reset->setObjectName(QStringLiteral("settingsResetRow"));
    reset->setCursor(Qt::PointingHandCursor);
    reset->setAccessibleName(QStringLiteral("Resetar Configurações"));
    reset->setMinimumHeight(60);
    reset->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; "
        "border-radius: 10px; text-align: left; }"
        "QPushButton:hover, QPushButton:focus { background: " QSS_WARNING_CONTAINER "; }"));
    auto* row = new QHBoxLayout(reset);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("restore"), AppTheme::danger, 24, reset));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        plainLabel(QStringLiteral("Resetar Configurações"),
                   QStringLiteral("font-size: 15px; font-weight: 600; color: " QSS_TEXT "; "
                                  "background: transparent;"),
                   reset));
    texts->addWidget(plainLabel(
        QStringLiteral("Restaura todas as configurações para os valores padrão"),
        QStringLiteral("font-size: 13px; color: " QSS_TEXT_MUTED "; background: transparent;"),
        reset));
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), AppTheme::textHint, 20, reset));
    // findChildren searches recursively, so every QLabel inside the button lets mouse events pass
    // through. This lets a click or hover anywhere on the row reach the button.
    for (QLabel* label : reset->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(reset, &QPushButton::clicked, this, [this] { _showResetDialog(); });
    card->body()->addWidget(reset);
    return card;
}

// m_loading is cleared and the stack moves to index 1 whether or not the read succeeded. On
// failure, m_scanPreview keeps its current value, which is true until a load first succeeds.
QCoro::Task<> SettingsScreen::_loadSettings() {
    QPointer<SettingsScreen> self(this);
    const Outcome<bool> preview = co_await attempt(readScanPreview());
    if (!self) co_return;
    m_loading = false;
    if (preview.ok()) {
        m_scanPreview = preview.value();
    } else {
        // Shown from the event loop: at creation the page is not in its window yet.
        const QString message =
            QStringLiteral("Erro ao carregar configurações: ") + preview.error();
        // Using this as the timer's context means the queued message is dropped if the screen is
        // destroyed before the event loop runs it.
        QTimer::singleShot(0, this, [this, message] { showErrorMessage(this, message); });
    }
    m_stack->setCurrentIndex(1);
    showScanPreviewState();
}

// State and switch are updated before the write, so the control reacts at once. The self check
// comes only after the warning, so a failed write is logged even if the screen is gone.
QCoro::Task<> SettingsScreen::setScanPreview(bool enabled) {
    QPointer<SettingsScreen> self(this);
    m_scanPreview = enabled;
    showScanPreviewState();
    const Outcome<void> stored = co_await attempt(storeScanChoice(enabled));
    // The switch keeps its new place; the next start reads what was stored.
    if (!stored.ok())
        qWarning().noquote() << QStringLiteral("⚠️ Erro ao salvar a opção do scanner: ") +
                                    stored.error();
    if (!self) co_return;
    SnackBarOptions options;
    options.backgroundColour = AppTheme::primary;
    options.floating = true;
    // The snack bar text follows the chosen side: enabled reports preview, disabled reports
    // automatic adding.
    SnackBarMessenger::of(this)->showSnackBar(enabled ? QStringLiteral("Previsualização ativada")
                                                      : QStringLiteral("Adição automática ativada"),
                                              options);
}

// A read error is logged and turned into none. Callers therefore see the same result for an
// unreadable token as for a missing one.
QCoro::Task<std::optional<QString>> SettingsScreen::_getStoredToken() {
    Outcome<std::optional<QString>> token =
        co_await attempt(PreferenceStore::instance().readAuthToken());
    if (token.ok()) co_return std::move(token.value());
    qWarning().noquote() << QStringLiteral("⚠️ Erro ao ler o token salvo: ") + token.error();
    co_return std::nullopt;
}

QCoro::Task<> SettingsScreen::readTokenRow() {
    QPointer<SettingsScreen> self(this);
    const std::optional<QString> token = co_await _getStoredToken();
    if (!self) co_return;
    // Only its length is shown, never the token itself.
    m_tokenText = token ? QStringLiteral("✅ Presente (%1 chars)").arg(token->size())
                        : QStringLiteral("❌ Ausente");
    // The text is kept in m_tokenText even when the label is gone, so the next system card shows
    // it straight away.
    if (m_tokenValue) m_tokenValue->setText(m_tokenText);
}

// The error path logs before the self check and leaves m_version empty. Any later showVersion call
// therefore draws the spinner again.
QCoro::Task<> SettingsScreen::readVersion() {
    QPointer<SettingsScreen> self(this);
    const Outcome<PackageInfo> info = co_await attempt(PackageInfo::fromPlatform());
    if (!info.ok()) {
        // The spinner stays where the version would be.
        qWarning().noquote() << QStringLiteral("⚠️ Versão do aplicativo indisponível: ") +
                                    info.error();
        co_return;
    }
    if (!self) co_return;
    m_version = std::make_pair(info.value().version, info.value().buildNumber);
    showVersion();
}

// Steps run in order: confirm, reset the store, reload the settings through _loadSettings, then
// rebuild the section and report success. Each await is followed by a self check, because the
// screen may be destroyed while a dialog or store call is pending.
QCoro::Task<> SettingsScreen::_showResetDialog() {
    QPointer<SettingsScreen> self(this);
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Resetar Configurações");
    spec.message = QStringLiteral(
        "Tem certeza que deseja restaurar todas as configurações para os valores padrão? Esta ação "
        "não pode ser desfeita.");
    spec.icon = QStringLiteral("warning");
    spec.iconColour = AppTheme::warning;
    spec.actions = {
        DialogAction{QStringLiteral("Cancelar"), false, DialogButtonStyle::Text,
                     AppTheme::textMuted},
        DialogAction{QStringLiteral("Resetar"), true, DialogButtonStyle::Filled, AppTheme::danger},
    };
    spec.opensOn = 0;  // the reset cannot be undone: Enter alone keeps the settings
    const std::optional<bool> confirmed = co_await showAlertDialog(spec, {}, this);
    // This covers both a "Cancelar" answer (false) and a dialog closed without an answer (none);
    // only true goes on to the reset.
    if (confirmed != true || !self) co_return;
    const Outcome<void> reset = co_await attempt(SettingsService::instance().resetToDefaults());
    if (!reset.ok()) {
        if (self)
            showErrorMessage(this,
                             QStringLiteral("Erro ao resetar configurações: ") + reset.error());
        co_return;
    }
    if (!self) co_return;
    // The reload is awaited so that m_scanPreview already holds the default value before the
    // section is redrawn.
    co_await _loadSettings();
    if (!self) co_return;
    // Redraw: the token row reads the emptied store again.
    if (m_section == SettingsSection::settings) showSection();
    SnackBarOptions options;
    options.backgroundColour = AppTheme::primary;
    options.floating = true;
    // The success message stays for 4000 ms.
    options.durationMs = 4000;
    SnackBarMessenger::of(this)->showSnackBar(QStringLiteral("Configurações resetadas com sucesso"),
                                              options);
}

// There are four endings. A failed check shows its error. An empty result shows a generic error
// for 4000 ms. An available update opens UpdateDialog. Otherwise an "up to date" alert is shown.
QCoro::Task<> SettingsScreen::_checkForUpdates() {
    QPointer<SettingsScreen> self(this);
    // The progress modal: only the check's end closes it.
    auto* progress = new QWidget;
    progress->setObjectName(QStringLiteral("settingsUpdateProgress"));
    auto* row = new QHBoxLayout(progress);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(16);
    row->addWidget(new CircularProgressIndicator(28, 3, AppTheme::primary, progress));
    row->addWidget(
        plainLabel(QStringLiteral("Verificando atualizações..."), Variant::Body, progress), 1);
    DialogOptions modal;
    // The modal cannot be dismissed by a click outside it, so only the route->close below ends it.
    modal.barrierDismissible = false;
    // The route is held in a QPointer, so close is called only if the dialog still exists.
    QPointer<DialogRoute> route = openDialog(progress, modal, this);
    // The service is shared so that UpdateDialog can keep using it after this coroutine returns.
    auto service = std::make_shared<UpdateService>();
    const Outcome<std::optional<UpdateInfo>> checked = co_await attempt(service->checkForUpdates());
    if (!self) co_return;
    if (route) route->close();
    if (!checked.ok()) {
        showErrorMessage(this, QStringLiteral("Erro: ") + checked.error());
        co_return;
    }
    const std::optional<UpdateInfo>& info = checked.value();
    if (!info) {
        showErrorMessage(this, QStringLiteral("Erro ao verificar atualizações. Tente novamente."),
                         4000);
        co_return;
    }
    if (info->hasUpdate) {
        UpdateDialog::show(this, *info, service);  // not awaited: the page goes on
        co_return;
    }
    AlertDialogSpec spec;
    spec.title = QStringLiteral("App Atualizado");
    spec.message = QStringLiteral("Você já está usando a versão mais recente do Quorvel!");
    spec.icon = QStringLiteral("check_circle");
    spec.iconColour = AppTheme::primary;
    spec.actions = {DialogAction{QStringLiteral("OK"), true, DialogButtonStyle::Text}};
    DialogOptions options;
    const Outcome<std::optional<bool>> shown =
        co_await attempt(showAlertDialog<bool>(spec, options, this));
    // An error from the alert itself is reported only while the screen is still alive.
    if (!shown.ok() && self) showErrorMessage(this, QStringLiteral("Erro: ") + shown.error());
}
