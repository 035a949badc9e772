/*
 * Lists the companies a signed-in user may enter as focusable cards. A pick asks AuthProvider to
 * choose that company, using the email and password kept from the login, and on success replaces
 * the page with "/home". m_isLoading and m_error are the shared state: _selectCompany sets them,
 * and refresh() turns them into the error box, the progress indicator and the cards' cursor. A tap
 * during a running choice is dropped both in the card's callback and at the start of
 * _selectCompany. Each card's avatar fetches the company logo on its own and keeps an icon until
 * the logo arrives.
 */
#include "screens/auth/company_selection_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <functional>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "screens/common/page_context.h"
#include "services/network_image.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/labels.h"
#include "widgets/common/navigator.h"
#include "widgets/common/note_box.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/soft_shadow.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/window_chrome.h"
#include "widgets/theme/app_theme.h"

namespace {

// The header card and every company card use this one helper, so their shadows always match.
void addShadow(QWidget* widget) {
    new SoftShadow(widget, 12, 12, QPoint(0, 2), QColor(0, 0, 0, 40));
}

// The round picture of a company: its logo when one can be loaded from its
// address, else a blue business icon.
class CompanyAvatar : public QWidget {
public:
    // Used as both width and height; paintEvent inscribes its circle in this square.
    static constexpr int kSize = 50;

    CompanyAvatar(const std::optional<QString>& logoPath, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("companyAvatar"));
        setFixedSize(kSize, kSize);
        // Fallback chain: the themed business icon first, and the bundled SVG at the same size and
        // colour only if the icon set gives a null pixmap. Both are rendered at the device pixel
        // ratio so they stay sharp on dense screens.
        m_fallback = AppIcons::pixmap(QStringLiteral("business"), AppTheme::infoDark, 26,
                                      devicePixelRatioF());
        if (m_fallback.isNull())
            m_fallback =
                AppIcons::svgPixmap(QStringLiteral(":/images/store_fallback.svg"), QSize(26, 26),
                                    AppTheme::infoDark, devicePixelRatioF());
        // An absent or empty address never starts a fetch, so such an avatar keeps the icon for
        // good.
        if (logoPath && !logoPath->isEmpty()) {
            // The coroutine runs on after the constructor returns. It holds the avatar only
            // through a QPointer, so an avatar destroyed before the image arrives is never
            // touched.
            auto task = load(this, *logoPath);
            Q_UNUSED(task);
        }
    }

    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    // Two paths: a loaded picture clipped to the circle, or a tinted disc with the fallback icon
    // centred on it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        if (!m_picture.isNull()) {
            p.setClipPath(circle);
            // Scales the picture to cover the widget's device-pixel size while keeping its aspect
            // ratio, so one side fits exactly and the other overflows. Example: a 50×50 widget at
            // ratio 2 and a 200×100 logo give a 200×100 image for a 100×100 target.
            const QImage scaled =
                m_picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                 Qt::SmoothTransformation);
            // Crops the centre of the overflowing image. In the example above the source is x =
            // (200 − 100) / 2 = 50, y = 0, 100×100: the middle square of the logo.
            QRectF source((scaled.width() - width() * devicePixelRatioF()) / 2,
                          (scaled.height() - height() * devicePixelRatioF()) / 2,
                          width() * devicePixelRatioF(), height() * devicePixelRatioF());
            p.drawImage(QRectF(rect()), scaled, source);
            return;
        }
        p.fillPath(circle, AppTheme::infoContainer);
        // (50 − 26) / 2 = 12, so the 26 px icon sits 12 px from each edge of the circle.
        p.drawPixmap(QRect((width() - 26) / 2, (height() - 26) / 2, 26, 26), m_fallback);
    }

private:
    // Takes the pointer and address by value, so nothing borrowed from the caller is needed across
    // the await.
    static QCoro::Task<> load(QPointer<CompanyAvatar> self, QString address) {
        // Only web addresses are fetched; anything else keeps the icon.
        std::optional<QImage> image = co_await NetworkImage::load(address);
        // If the avatar is gone or no image came back, nothing changes and the icon stays.
        if (!self || !image) co_return;
        self->m_picture = *image;
        self->setProperty("hasPicture", true);
        // Schedules the repaint that takes the clipped-picture branch of paintEvent.
        self->update();
    }

    QImage m_picture;
    QPixmap m_fallback;
};

// A white card that runs its action when clicked, or when Enter or Space is
// typed while it has focus (Tab reaches it).
class CompanyCard : public QAbstractButton {
public:
    CompanyCard(std::function<void()> onTap, QWidget* parent)
        : QAbstractButton(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("companyCard"));
        // Lets the style sheet paint the card's background; paintEvent draws it through PE_Widget,
        // which needs this attribute.
        setAttribute(Qt::WA_StyledBackground);
        // Hover events must reach the widget for the style sheet's hover rules to apply.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // Strong focus accepts both Tab and clicks. showEvent's focus hand-off and Enter/Space
        // activation depend on it.
        setFocusPolicy(Qt::StrongFocus);
        setVariant(this, Variant::RaisedCard);
        addShadow(this);
        // QAbstractButton emits clicked for a mouse release inside the card and for keyboard
        // activation alike. An empty callback is tolerated.
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_onTap) m_onTap();
        });
    }

protected:
    // Replaces the button's own drawing: only the styled background and, while focused, a ring
    // with the same 12 px radius as the card.
    void paintEvent(QPaintEvent*) override {
        QStyleOption option;
        option.initFrom(this);
        QPainter p(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
        if (hasFocus()) desktop_manners::paintFocusRing(p, QRectF(rect()), 12, AppTheme::primary);
    }

private:
    std::function<void()> m_onTap;
};

}  // namespace

// The email and password are kept because each company choice sends them again together with the
// company id.
CompanySelectionScreen::CompanySelectionScreen(QList<Company> companies, bool isSuperAdmin,
                                               QString email, QString password, QWidget* parent)
    : QWidget(parent),
      m_companies(std::move(companies)),
      m_isSuperAdmin(isSuperAdmin),
      m_email(std::move(email)),
      m_password(std::move(password)) {
    setObjectName(QStringLiteral("companySelectionScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Tinted);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(new TitleStrip(QStringLiteral("Quorvel"), this));

    // App bar, without a back action: the login page is gone. It moves the
    // window like the strip above it.
    auto* appBar = new QFrame(this);
    appBar->setObjectName(QStringLiteral("companySelectionAppBar"));
    appBar->setFixedHeight(56);
    setVariant(appBar, Variant::AppBar);
    auto* barRow = new QHBoxLayout(appBar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    // The drag area fills the whole bar, so pressing anywhere on the bar moves the window.
    auto* drag = new MoveWindow(appBar);
    drag->setObjectName(QStringLiteral("windowDragArea"));
    auto* dragRow = new QHBoxLayout(drag);
    dragRow->setContentsMargins(16, 0, 16, 0);
    auto* barTitle =
        plainLabel(QStringLiteral("Selecionar Empresa"),
                   QStringLiteral("color: white; font-size: 20px; font-weight: 600;"), drag);
    barTitle->setObjectName(QStringLiteral("appBarTitle"));
    barTitle->setAlignment(Qt::AlignCenter);
    // Without this the title label would take the mouse presses, and the bar could not be dragged
    // by its text.
    barTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragRow->addWidget(barTitle, 1);
    barRow->addWidget(drag, 1);
    layout->addWidget(appBar);

    auto* body = new QVBoxLayout;
    // The list keeps 4 of its own around the cards for their shadows; the
    // boxes above take the same inset so that all line up.
    body->setContentsMargins(12, 16, 12, 16);
    body->setSpacing(16);
    layout->addLayout(body, 1);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(4, 0, 4, 0);
    top->setSpacing(16);
    body->addLayout(top);

    // Header card.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("companySelectionHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    setVariant(header, Variant::RaisedCard);
    addShadow(header);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 20, 20, 20);
    headerColumn->setSpacing(12);
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(16);
    headerRow->addWidget(iconLabel(QStringLiteral("business"), AppTheme::primary, 40, header), 0,
                         Qt::AlignVCenter);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    auto* title = plainLabel(m_isSuperAdmin ? QStringLiteral("Super Administrador")
                                            : QStringLiteral("Selecione sua Empresa"),
                             Variant::Heading, header);
    title->setObjectName(QStringLiteral("companySelectionTitle"));
    headerTexts->addWidget(title);
    auto* subtitle =
        plainLabel(m_isSuperAdmin ? QStringLiteral("Você pode acessar qualquer empresa")
                                  : QStringLiteral("Escolha a empresa que deseja acessar"),
                   QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 14px;"), header);
    subtitle->setObjectName(QStringLiteral("companySelectionSubtitle"));
    headerTexts->addWidget(subtitle);
    headerRow->addLayout(headerTexts, 1);
    headerColumn->addLayout(headerRow);
    // The extra warning note appears only for a super administrator, inside the header card.
    if (m_isSuperAdmin) {
        const NoteBox notice = noteBox(
            Tone::Warning,
            QStringLiteral("Como super administrador, você tem acesso total a todas as empresas"),
            header, QStringLiteral("admin_panel_settings"));
        notice.box->setObjectName(QStringLiteral("superAdminNotice"));
        notice.text->setObjectName(QStringLiteral("superAdminNoticeText"));
        headerColumn->addWidget(notice.box);
    }
    top->addWidget(header);

    // Error box.
    const NoteBox error = noteBox(Tone::Danger, QString(), this, QStringLiteral("error_outline"));
    m_errorBox = error.box;
    m_errorBox->setObjectName(QStringLiteral("companySelectionErrorBox"));
    m_errorText = error.text;
    m_errorText->setObjectName(QStringLiteral("companySelectionErrorText"));
    top->addWidget(m_errorBox);

    // The list, or its empty state.
    if (m_companies.isEmpty()) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("companyListEmpty"));
        auto* emptyColumn = new QVBoxLayout(empty);
        emptyColumn->addStretch(1);
        emptyColumn->addWidget(iconLabel(QStringLiteral("business"), AppTheme::outline, 64, empty),
                               0, Qt::AlignHCenter);
        emptyColumn->addSpacing(12);
        auto* emptyText =
            plainLabel(QStringLiteral("Nenhuma empresa encontrada"), Variant::EmptyText, empty);
        emptyText->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(emptyText);
        emptyColumn->addStretch(1);
        body->addWidget(empty, 1);
    } else {
        auto* scroll = scrollColumn(this, QStringLiteral("companyList"));
        setVariant(scroll, Variant::Clear);
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("companyListContent"));
        setVariant(list, Variant::Clear);
        auto* listColumn = new QVBoxLayout(list);
        // Room for the cards' shadows.
        listColumn->setContentsMargins(4, 4, 4, 4);
        listColumn->setSpacing(12);
        // as_const keeps the loop from detaching the shared list.
        for (const Company& company : std::as_const(m_companies)) {
            QWidget* card = _buildCompanyCard(company);
            // The card was created with this screen as parent. Reparenting it to the list content
            // makes the scroll area's widget its owner and lets it scroll.
            card->setParent(list);
            listColumn->addWidget(card);
            // Kept so that refresh can switch the cursors and showEvent can focus the first card.
            m_cards.append(card);
        }
        listColumn->addStretch(1);
        scroll->setWidget(list);
        body->addWidget(scroll, 1);
    }

    // Sits below the list and stays hidden except while a choice is running.
    m_progress = new CircularProgressIndicator(36, 4, AppTheme::primary, this);
    m_progress->setObjectName(QStringLiteral("companySelectionProgress"));
    body->addWidget(m_progress, 0, Qt::AlignHCenter);
    // Applies the starting state before the first show, so the empty error box and the progress
    // indicator begin hidden.
    refresh();
}

CompanySelectionScreen::~CompanySelectionScreen() = default;

QWidget* CompanySelectionScreen::_buildCompanyCard(const Company& company) {
    // The company is captured by value, so each card's callback holds its own copy for the whole
    // life of the card.
    auto* card = new CompanyCard(
        [this, company] {
            // First guard: taps on any card are dropped while a choice is running.
            if (m_isLoading) return;
            auto task = _selectCompany(company);
            Q_UNUSED(task);
        },
        this);
    // Records on the widget itself which company the card stands for.
    card->setProperty("companyId", company.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(16);
    row->addWidget(new CompanyAvatar(company.logoPath, card), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The trade name is shown when present, otherwise the legal name. The legal name appears below
    // only when the two differ. Example: "Loja A" over "Loja A Ltda" gives two lines, while equal
    // names give one.
    const bool hasTradeName = company.tradeName.has_value();
    auto* name =
        plainLabel(hasTradeName ? *company.tradeName : company.name, Variant::SectionTitle, card);
    name->setObjectName(QStringLiteral("companyDisplayName"));
    texts->addWidget(name);
    if (hasTradeName && *company.tradeName != company.name) {
        auto* legal = plainLabel(company.name, Variant::Hint, card);
        legal->setObjectName(QStringLiteral("companyLegalName"));
        texts->addWidget(legal);
    }
    // Shown whenever a subdomain is present at all, as a small monospace tag.
    if (company.subdomain) {
        auto* tag = plainLabel(
            *company.subdomain,
            QStringLiteral("background: " QSS_DIVIDER "; color: " QSS_TEXT_SUBTLE
                           "; border-radius: 4px;"
                           " padding: 2px 6px; font-family: monospace; font-size: 12px;"),
            card);
        tag->setObjectName(QStringLiteral("companySubdomain"));
        texts->addWidget(tag, 0, Qt::AlignLeft);
    }
    auto* badges = new QHBoxLayout;
    badges->setSpacing(8);
    badges->addWidget(_buildPlanBadge(company.planType));
    // An inactive company still gets a clickable card; the badge only marks it.
    if (!company.isActive) {
        auto* inactive =
            plainLabel(QStringLiteral("Inativa"),
                       QStringLiteral("background: " QSS_DANGER_CONTAINER "; color: " QSS_ERROR
                                      "; border-radius: 10px;"
                                      " padding: 2px 8px; font-size: 12px; font-weight: 600;"),
                       card);
        inactive->setObjectName(QStringLiteral("companyInactiveBadge"));
        badges->addWidget(inactive);
    }
    badges->addStretch(1);
    texts->addLayout(badges);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("arrow_forward_ios"), AppTheme::textHint, 18, card), 0,
                   Qt::AlignVCenter);
    return card;
}

CompanySelectionScreen::PlanBadgeStyle CompanySelectionScreen::planBadgeStyle(
    const QString& planType) {
    // Matching ignores case, so "PREMIUM" and "premium" get the same badge.
    const QString plan = planType.toLower();
    if (plan == u"basic")
        return {QStringLiteral("Básico"), AppTheme::successText, AppTheme::primaryContainer};
    // Filled with the brand green: beside the light green of "Básico" a
    // light tint of the same hue could not be told apart.
    if (plan == u"premium") return {QStringLiteral("Premium"), Qt::white, AppTheme::primary};
    if (plan == u"enterprise")
        return {QStringLiteral("Enterprise"), AppTheme::accentPurpleDeep,
                AppTheme::accentPurpleContainer};
    // An unknown plan shows its text exactly as received, in neutral colours.
    return {planType, AppTheme::textSubtle, AppTheme::divider};
}

QWidget* CompanySelectionScreen::_buildPlanBadge(const QString& planType) {
    const PlanBadgeStyle style = planBadgeStyle(planType);
    // QColor::name() gives #rrggbb, so any alpha in the theme colours is dropped from the badge.
    auto* badge = plainLabel(style.label,
                             QStringLiteral("background: %1; color: %2; border-radius: 10px;"
                                            " padding: 2px 8px; font-size: 12px; font-weight: 600;")
                                 .arg(style.background.name(), style.text.name()),
                             this);
    badge->setObjectName(QStringLiteral("companyPlanBadge"));
    return badge;
}

void CompanySelectionScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page replaces the login form, whose field had the keyboard: the
    // first company takes it, so arrows, Tab and Enter work at once and
    // nothing typed is lost.
    QWidget* focused = QApplication::focusWidget();
    // When the keyboard is already somewhere inside this page, for example when it is shown again,
    // that focus is kept.
    if (focused && isAncestorOf(focused)) return;
    if (!m_cards.isEmpty()) m_cards.first()->setFocus(Qt::OtherFocusReason);
}

void CompanySelectionScreen::refresh() {
    // The error box and its text follow m_error. The progress indicator follows m_isLoading.
    m_errorText->setText(m_error.value_or(QString()));
    m_errorBox->setVisible(m_error.has_value());
    m_progress->setVisible(m_isLoading);
    for (QWidget* card : std::as_const(m_cards))
        card->setCursor(m_isLoading ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QCoro::Task<> CompanySelectionScreen::_selectCompany(Company company) {
    // Second guard, for any caller that did not go through the card callback's check.
    if (m_isLoading) co_return;
    // The screen may be destroyed while the request runs; the pointer is checked right after the
    // await.
    QPointer<CompanySelectionScreen> self(this);
    m_isLoading = true;
    m_error.reset();
    refresh();

    std::optional<QString> error;
    // Copies in the coroutine frame, so the request's arguments never refer to members of a screen
    // that may be gone.
    const QString email = m_email;
    const QString password = m_password;
    const qint64 companyId = company.id;
    const Outcome<LoginResult> outcome =
        co_await attempt(provider<AuthProvider>()->chooseCompany(email, password, companyId));
    // When the screen is gone, nothing is touched, not even the loading flag.
    if (!self) co_return;
    if (!outcome.ok()) {
        error = QStringLiteral("Erro de conexão: ") + outcome.error();
    } else if (const LoginResult& result = outcome.value(); result.isSuccess && result.user) {
        // Navigates only when a navigator is found and the page is still on screen. Otherwise the
        // choice just ends with no error shown.
        if (Navigator* navigator = navigatorOf(this); navigator && isStillShown(this))
            navigator->pushReplacementNamed(QStringLiteral("/home"));
    } else {
        error = result.message.value_or(QStringLiteral("Erro ao selecionar empresa"));
    }
    // On success error stays empty, so any earlier message is cleared as well.
    m_error = error;
    // Cleared on every path that reaches here, so after a failure another company can be picked.
    m_isLoading = false;
    refresh();
}
