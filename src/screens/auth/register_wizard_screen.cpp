/*
 * Builds the two-step sign-up as one window. A title strip sits on top, and a gradient body below
 * is split into a brand panel and a form panel. The form panel holds a progress header over a
 * QStackedWidget with one scrolling form per step. m_currentStep picks the step, and
 * _showCurrentStep brings the progress bar, the second step mark, the visible page, the scroll
 * position and the focus in line with it. Step 1 is validated and sent through saveStep1Data
 * before step 2 is shown. Step 2 is validated and sent through completeRegistration, and success
 * opens the home route. All field pointers live in the shared Fields struct.
 */
#include "screens/auth/register_wizard_screen.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "models/register_rules.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/registration_provider.h"
#include "screens/auth/brand_gradient_background.h"
#include "screens/auth/register_widgets.h"
#include "utils/format_utils.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/form_state.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/mask_formatters.h"
#include "widgets/common/navigator.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/window_chrome.h"
#include "widgets/theme/app_theme.h"

namespace ui = register_ui;
namespace rules = register_rules;
using Keyboard = CustomTextField::KeyboardType;

namespace {

// A translucent rounded box around one child.
class TintedBox : public QWidget {
public:
    // Lays out the child centred, with the given padding on every side, and keeps the box at the
    // size of its content.
    TintedBox(QWidget* child, int padding, int radius, qreal alpha, QWidget* parent = nullptr)
        : QWidget(parent), m_radius(radius), m_alpha(alpha) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->addWidget(child, 0, Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // Fills a rounded rectangle with white at m_alpha; nothing else is drawn.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(path, AppTheme::whiteAt(m_alpha));
    }

private:
    int m_radius;
    qreal m_alpha;
};

// Builds one line of the brand panel: an icon in a translucent box, beside a title over a
// subtitle.
QWidget* featureItem(const QString& icon, const QString& title, const QString& subtitle) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* glyph = new QLabel;
    glyph->setFixedSize(28, 28);
    glyph->setPixmap(AppIcons::pixmap(icon, Qt::white, 28, glyph->devicePixelRatioF()));
    // A 28 px icon with 12 px of padding on each side gives a 52 px tinted square.
    layout->addWidget(new TintedBox(glyph, 12, 12, 0.2), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(ui::text(title, 18, QFont::DemiBold, Qt::white));
    texts->addWidget(ui::text(subtitle, 14, QFont::Normal, AppTheme::whiteAt(0.85)));
    // The text column takes whatever width the icon box leaves.
    layout->addLayout(texts, 1);
    return row;
}

QLabel* stepCircle(const QString& number) {
    auto* circle = new QLabel(number);
    // styleStepMark sets a corner radius of 14 px, half of this 28 px size, which turns the label
    // into a circle.
    circle->setFixedSize(28, 28);
    circle->setAlignment(Qt::AlignCenter);
    return circle;
}

// Restyles one step mark. An active mark has a primary circle with a white digit and a name at
// weight 600. An inactive mark has a border-coloured circle, a muted digit and a name at weight
// 400.
void styleStepMark(QLabel* circle, QLabel* name, bool active) {
    circle->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 14px; font-size: "
                       "12px; font-weight: bold; }")
            .arg((active ? AppTheme::primary : AppTheme::border).name(),
                 active ? QStringLiteral("white") : AppTheme::textMuted.name()));
    name->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; font-weight: %2; "
                                       "background: transparent; }")
                            .arg((active ? AppTheme::primary : AppTheme::textMuted).name(),
                                 active ? QStringLiteral("600") : QStringLiteral("400")));
}

QWidget* stepMark(QLabel* circle, QLabel* name) {
    auto* mark = new QWidget;
    auto* layout = new QHBoxLayout(mark);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(circle);
    layout->addWidget(name);
    return mark;
}

// Wraps a step in a scroll column. The viewport does not fill its own background, so the surface
// colour of the content shows through.
QScrollArea* scrolling(QWidget* content) {
    auto* scroll = scrollColumn();
    setVariant(scroll, Variant::Surface);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// Returns the column widget and hands its layout back through layoutOut, which must point to a
// variable the caller owns.
QWidget* formColumn(QVBoxLayout** layoutOut) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("formColumn"));
    setVariant(content, Variant::Surface);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(16);
    *layoutOut = layout;
    return content;
}

QString trimmed(const CustomTextField* field) {
    return field->text().trimmed();
}
// For masked fields the trimmed text goes through FormatUtils::getDigitsOnly, so the value sent is
// whatever that function keeps of the masked text.
QString digits(const CustomTextField* field) {
    return FormatUtils::getDigitsOnly(field->text().trimmed());
}

}  // namespace

// Holds pointers to every field, null until _buildUserDataStep and _buildCompanyDataStep set them.
// The widgets themselves belong to their layouts, not to this struct.
struct RegisterWizardScreen::Fields {
    // Step 1.
    CustomTextField* name = nullptr;
    CustomTextField* email = nullptr;
    CustomTextField* phone = nullptr;
    CustomTextField* password = nullptr;
    CustomTextField* confirmation = nullptr;
    CustomTextField* address = nullptr;
    CustomTextField* neighborhood = nullptr;
    CustomTextField* city = nullptr;
    CustomTextField* state = nullptr;
    CustomTextField* zipCode = nullptr;
    // Step 2.
    CustomTextField* companyName = nullptr;
    CustomTextField* tradeName = nullptr;
    CustomTextField* cnpj = nullptr;
    CustomTextField* companyEmail = nullptr;
    CustomTextField* companyPhone = nullptr;
    CustomTextField* companyAddress = nullptr;
    CustomTextField* companyNeighborhood = nullptr;
    CustomTextField* companyCity = nullptr;
    CustomTextField* companyState = nullptr;
    CustomTextField* companyZipCode = nullptr;
};

// m_fields is created in the initializer list, before _buildWindowsLayout runs, because the step
// builders write into it.
RegisterWizardScreen::RegisterWizardScreen(QWidget* parent)
    : QWidget(parent), m_fields(std::make_unique<Fields>()) {
    setObjectName(QStringLiteral("registerWizardScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The whole window is built here. The focus proxy below needs m_fields->name, which exists
    // only after this call.
    layout->addWidget(_buildWindowsLayout());
    // The page opens ready for typing the name.
    setFocusProxy(m_fields->name->editor());
    // What is typed on either step is asked about before any way out drops
    // it (Escape, back, "Entrar").
    auto* guard = new FormLeaveGuard(this);
    // The saving test looks up the provider each time it is called instead of capturing it.
    guard->setSavingTest([] { return provider<RegistrationProvider>()->isLoading(); });
}

RegisterWizardScreen::~RegisterWizardScreen() = default;

QWidget* RegisterWizardScreen::_buildWindowsLayout() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TitleStrip(QStringLiteral("Quorvel - Cadastro")));

    // The gradient sits behind both panels. The brand panel paints no background of its own, so
    // the gradient shows through it.
    auto* body = new BrandGradientBackground;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The panels share the width 5 to 4. On a 900 px window the brand panel gets about 500 px and
    // the form panel about 400 px.
    row->addWidget(_buildBrandPanel(), 5);
    row->addWidget(_buildFormPanel(), 4);
    column->addWidget(body, 1);
    return page;
}

QWidget* RegisterWizardScreen::_buildBrandPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("brandPanel"));
    auto* layout = new QVBoxLayout(panel);
    // The left margin is wider than the right, with 24 px at the top and bottom.
    layout->setContentsMargins(64, 24, 48, 24);
    layout->setSpacing(0);
    // On a short window the gaps give way first; the texts keep their height.
    const auto gap = [layout](int height) {
        layout->addSpacerItem(
            new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Preferred));
    };
    const auto add = [layout](QWidget* item) { layout->addWidget(item); };
    // Stretches at the top and bottom centre the whole block vertically.
    layout->addStretch(1);
    // The 80 px logo sits in a box with 16 px padding, 15 % white and a corner radius of 20.
    layout->addWidget(new TintedBox(ui::logo(80), 16, 20, 0.15), 0, Qt::AlignLeft);
    gap(32);
    auto* title = ui::text(QStringLiteral("Cadastro"), 56, QFont::Bold, Qt::white);
    QFont titleFont = title->font();
    // A letter spacing of -1 px tightens the 56 px title.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    title->setFont(titleFont);
    add(title);
    gap(16);
    add(ui::text(QStringLiteral("Complete seu cadastro em 2 etapas simples"), 24, QFont::Light,
                 AppTheme::whiteAt(0.95)));
    gap(48);
    add(featureItem(QStringLiteral("person_outline"), QStringLiteral("Dados Pessoais"),
                    QStringLiteral("Informações básicas sobre você")));
    gap(24);
    add(featureItem(QStringLiteral("business"), QStringLiteral("Dados da Empresa"),
                    QStringLiteral("Informações da sua empresa")));
    gap(24);
    add(featureItem(QStringLiteral("check_circle_outline"), QStringLiteral("Pronto para usar"),
                    QStringLiteral("Acesso completo ao sistema")));
    layout->addStretch(1);
    return panel;
}

QWidget* RegisterWizardScreen::_buildFormPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("formPanel"));
    // Autofill with a white window colour makes the form panel cover the gradient behind it.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header must be built before the content. _buildFormContent calls _showCurrentStep, which
    // uses m_progressBar, m_secondCircle and m_secondName from the header.
    layout->addWidget(_buildProgressHeader());
    layout->addWidget(_buildFormContent(), 1);
    return panel;
}

QWidget* RegisterWizardScreen::_buildProgressHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("progressHeader"));
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Qt::white);
    header->setPalette(palette);
    // A soft shadow falls under the header. Its alpha of 26 out of 255 is about 10 % black.
    auto* shadow = new QGraphicsDropShadowEffect(header);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 26));
    header->setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(40, 20, 40, 16);
    layout->setSpacing(12);
    // The second bar starts unfilled; _showCurrentStep sets it from the step.
    m_progressBar = new RegisterProgressBar(false, header);
    layout->addWidget(m_progressBar);

    auto* marks = new QHBoxLayout;
    marks->setContentsMargins(0, 0, 0, 0);
    auto* firstCircle = stepCircle(QStringLiteral("1"));
    auto* firstName = new QLabel(QStringLiteral("Dados Pessoais"));
    // The first step mark is styled active here and is never restyled.
    styleStepMark(firstCircle, firstName, true);
    m_secondCircle = stepCircle(QStringLiteral("2"));
    m_secondCircle->setObjectName(QStringLiteral("secondStepCircle"));
    m_secondName = new QLabel(QStringLiteral("Dados da Empresa"));
    marks->addWidget(stepMark(firstCircle, firstName));
    marks->addStretch(1);
    marks->addWidget(stepMark(m_secondCircle, m_secondName));
    layout->addLayout(marks);
    // The second mark starts out inactive; _showCurrentStep restyles it whenever the step changes.
    styleStepMark(m_secondCircle, m_secondName, false);
    return header;
}

QWidget* RegisterWizardScreen::_buildFormContent() {
    // The stack keeps both step pages alive, so moving back and forth keeps what was typed in
    // either.
    m_steps = new QStackedWidget;
    // Building a step sets its part of Fields and its own FormState.
    m_userScroll = scrolling(_buildUserDataStep());
    m_companyScroll = scrolling(_buildCompanyDataStep());
    m_steps->addWidget(m_userScroll);
    m_steps->addWidget(m_companyScroll);
    // Both steps must exist before this call, since it reads the first field of each.
    _showCurrentStep();
    return m_steps;
}

QWidget* RegisterWizardScreen::_buildUserDataStep() {
    QVBoxLayout* layout = nullptr;
    // formColumn sets layout through the pointer, so layout is valid from here on.
    QWidget* step = formColumn(&layout);
    step->setObjectName(QStringLiteral("userDataStep"));
    Fields& f = *m_fields;

    layout->addWidget(ui::logo(100), 0, Qt::AlignHCenter);
    layout->addWidget(ui::text(QStringLiteral("Bem-vindo ao Quorvel!"), 26, QFont::Bold,
                               AppTheme::text, Qt::AlignHCenter));
    layout->addWidget(
        ui::text(QStringLiteral("Vamos começar criando sua conta com seus dados pessoais"), 16,
                 QFont::Normal, AppTheme::textMuted, Qt::AlignHCenter));
    layout->addSpacing(8);

    f.name = ui::field({"nameField", QStringLiteral("Nome completo"),
                        QStringLiteral("person_outline"), Keyboard::Name, &rules::ownerName});
    f.email = ui::field({"emailField", QStringLiteral("Email"), QStringLiteral("mail_outline"),
                         Keyboard::EmailAddress, &rules::ownerEmail});
    // The phone field gets the "(11) 99999-9999" hint, one line and the phone mask formatter. Its
    // masked text is passed through digits() when _userData builds the JSON.
    f.phone = ui::field({"phoneField",
                         QStringLiteral("Telefone"),
                         QStringLiteral("phone"),
                         Keyboard::Phone,
                         &rules::ownerPhone,
                         QStringLiteral("(11) 99999-9999"),
                         1,
                         {phoneMaskFormatter()}});
    // The password field is made first, so the confirmation field can capture it and compare
    // against its current text.
    f.password = ui::passwordField();
    f.confirmation = ui::confirmationField(f.password);
    // An empty hint and maxLines 2 give the address two lines, as on the company address.
    f.address = ui::field({"addressField",
                           QStringLiteral("Endereço completo"),
                           QStringLiteral("home"),
                           Keyboard::StreetAddress,
                           &rules::ownerAddress,
                           {},
                           2});
    f.neighborhood =
        ui::field({"neighborhoodField", QStringLiteral("Bairro"), QStringLiteral("location_on"),
                   Keyboard::Text, &rules::ownerNeighbourhood});
    f.city = ui::field({"cityField", QStringLiteral("Cidade"), QStringLiteral("location_city"),
                        Keyboard::Text, &rules::ownerCity});
    f.state = ui::field(
        {"stateField", QStringLiteral("UF"), QStringLiteral("map"), Keyboard::Text, &rules::uf});
    // The CEP field gets the "12345-678" hint and the CEP mask formatter, and is also sent through
    // digits().
    f.zipCode = ui::field({"zipCodeField",
                           QStringLiteral("CEP"),
                           QStringLiteral("markunread_mailbox"),
                           Keyboard::Number,
                           &rules::ownerCep,
                           QStringLiteral("12345-678"),
                           1,
                           {cepMaskFormatter()}});

    for (CustomTextField* field : {f.name, f.email, f.phone, f.password, f.confirmation})
        layout->addWidget(field);
    layout->addSpacing(8);
    layout->addWidget(ui::text(QStringLiteral("Seu Endereço"), 18, QFont::Bold, AppTheme::text));
    layout->addWidget(f.address);
    layout->addWidget(f.neighborhood);
    layout->addWidget(ui::cityRow(f.city, f.state));
    layout->addWidget(f.zipCode);

    auto* model = provider<RegistrationProvider>();
    layout->addWidget(new RegisterErrorBox(model, [model] { return model->error(); }));
    auto* next = new LoadingButton(QStringLiteral("Continuar para dados da empresa"));
    // The click only starts _nextStep; everything else happens inside it.
    connect(next, &QAbstractButton::clicked, this, [this] { auto task = _nextStep(); });
    next->setObjectName(QStringLiteral("nextStepButton"));
    ui::bindLoading(next, model, [model] { return model->isLoading(); });
    layout->addWidget(next);
    // "Fazer login" first calls requestLeave with this page. The pop to the navigator's first page
    // happens only inside its callback.
    layout->addWidget(
        ui::loginRow([this] { requestLeave(this, [this] { ui::popToFirst(this); }); }));
    layout->addStretch(1);

    // Each step has its own FormState on its own column. _nextStep validates m_userForm and
    // _finishRegistration validates m_companyForm.
    m_userForm = std::make_unique<FormState>(step);
    // Enter within the first column is tied to the continue button.
    desktop_manners::submitOnEnter(step, next);
    return step;
}

QWidget* RegisterWizardScreen::_buildCompanyDataStep() {
    QVBoxLayout* layout = nullptr;
    QWidget* step = formColumn(&layout);
    step->setObjectName(QStringLiteral("companyDataStep"));
    Fields& f = *m_fields;

    layout->addWidget(ui::logo(100), 0, Qt::AlignHCenter);
    layout->addWidget(ui::text(QStringLiteral("Configure sua empresa"), 26, QFont::Bold,
                               AppTheme::text, Qt::AlignHCenter));
    layout->addWidget(
        ui::text(QStringLiteral("Agora vamos registrar os dados da sua empresa no sistema"), 16,
                 QFont::Normal, AppTheme::textMuted, Qt::AlignHCenter));
    // This back button only switches the stack to step 1. Nothing is sent and no page is popped.
    auto* back = ui::textButton(QStringLiteral("Voltar aos dados pessoais"), 14, QFont::Medium,
                                AppTheme::primary, QStringLiteral("arrow_back"), 16);
    back->setObjectName(QStringLiteral("previousStepButton"));
    connect(back, &QPushButton::clicked, this, [this] { _previousStep(); });
    layout->addWidget(back, 0, Qt::AlignLeft);

    f.companyName = ui::field({"companyNameField", QStringLiteral("Nome da empresa (Razão Social)"),
                               QStringLiteral("business"), Keyboard::Text, &rules::companyName});
    // There is no validator, so an empty trade name passes and is later replaced by the company
    // name.
    f.tradeName = ui::field({"tradeNameField", QStringLiteral("Nome fantasia (opcional)"),
                             QStringLiteral("storefront"), Keyboard::Text});
    f.cnpj = ui::field({"cnpjField", QStringLiteral("CNPJ (opcional)"),
                        QStringLiteral("assignment"), Keyboard::Number, &rules::cnpj});
    f.companyEmail =
        ui::field({"companyEmailField", QStringLiteral("Email da empresa"),
                   QStringLiteral("mail_outline"), Keyboard::EmailAddress, &rules::companyEmail});
    // The company phone uses the same hint and mask as the owner's phone but is checked with the
    // company phone rule.
    f.companyPhone = ui::field({"companyPhoneField",
                                QStringLiteral("Telefone da empresa"),
                                QStringLiteral("phone"),
                                Keyboard::Phone,
                                &rules::companyPhone,
                                QStringLiteral("(11) 99999-9999"),
                                1,
                                {phoneMaskFormatter()}});
    f.companyAddress = ui::field({"companyAddressField",
                                  QStringLiteral("Endereço completo"),
                                  QStringLiteral("home_work"),
                                  Keyboard::StreetAddress,
                                  &rules::companyAddress,
                                  {},
                                  2});
    f.companyNeighborhood =
        ui::field({"companyNeighborhoodField", QStringLiteral("Bairro"),
                   QStringLiteral("location_on"), Keyboard::Text, &rules::companyNeighbourhood});
    f.companyCity =
        ui::field({"companyCityField", QStringLiteral("Cidade"), QStringLiteral("location_city"),
                   Keyboard::Text, &rules::companyCity});
    f.companyState = ui::field({"companyStateField", QStringLiteral("UF"), QStringLiteral("map"),
                                Keyboard::Text, &rules::uf});
    f.companyZipCode = ui::field({"companyZipCodeField",
                                  QStringLiteral("CEP"),
                                  QStringLiteral("markunread_mailbox"),
                                  Keyboard::Number,
                                  &rules::companyCep,
                                  QStringLiteral("12345-678"),
                                  1,
                                  {cepMaskFormatter()}});

    for (CustomTextField* field :
         {f.companyName, f.tradeName, f.cnpj, f.companyEmail, f.companyPhone})
        layout->addWidget(field);
    layout->addSpacing(8);
    layout->addWidget(
        ui::text(QStringLiteral("Endereço da Empresa"), 18, QFont::Bold, AppTheme::text));
    layout->addWidget(f.companyAddress);
    layout->addWidget(f.companyNeighborhood);
    layout->addWidget(ui::cityRow(f.companyCity, f.companyState));
    layout->addWidget(f.companyZipCode);

    // Both steps use the same provider, so their error boxes and buttons show the same error and
    // the same loading flag.
    auto* model = provider<RegistrationProvider>();
    layout->addWidget(new RegisterErrorBox(model, [model] { return model->error(); }));
    auto* finish = new LoadingButton(QStringLiteral("Finalizar Cadastro"));
    // The click only starts _finishRegistration.
    connect(finish, &QAbstractButton::clicked, this, [this] { auto task = _finishRegistration(); });
    finish->setObjectName(QStringLiteral("finishButton"));
    ui::bindLoading(finish, model, [model] { return model->isLoading(); });
    layout->addWidget(finish);
    layout->addStretch(1);

    m_companyForm = std::make_unique<FormState>(step);
    // Enter within the company column goes to the finish button instead.
    desktop_manners::submitOnEnter(step, finish);
    return step;
}

void RegisterWizardScreen::_showCurrentStep() {
    // Any step above 0 counts as the company step.
    const bool company = m_currentStep > 0;
    m_progressBar->setSecondDone(company);
    styleStepMark(m_secondCircle, m_secondName, company);
    QScrollArea* shown = company ? m_companyScroll : m_userScroll;
    m_steps->setCurrentWidget(shown);
    // Each switch shows the step scrolled back to the top.
    shown->verticalScrollBar()->setValue(0);
    // Each step opens on its first field, as the page does.
    QWidget* first = (company ? m_fields->companyName : m_fields->name)->editor();
    // The proxy sends focus to the step's first field whenever the whole page takes focus.
    setFocusProxy(first);
    // Focus is set right away only while the page is visible. While it is hidden, the proxy alone
    // carries the choice until the page is shown.
    if (isVisible()) first->setFocus(Qt::OtherFocusReason);
}

OrderedJson RegisterWizardScreen::_userData() const {
    const Fields& f = *m_fields;
    OrderedJson data = OrderedJson::object();
    data.insert(QStringLiteral("name"), trimmed(f.name));
    data.insert(QStringLiteral("email"), trimmed(f.email));
    data.insert(QStringLiteral("phone"), digits(f.phone));
    // The password is sent untrimmed, so leading or trailing spaces stay part of it.
    data.insert(QStringLiteral("password"), f.password->text());
    data.insert(QStringLiteral("address"), trimmed(f.address));
    data.insert(QStringLiteral("neighborhood"), trimmed(f.neighborhood));
    data.insert(QStringLiteral("city"), trimmed(f.city));
    // The UF is trimmed and upper-cased, so " sp " becomes "SP".
    data.insert(QStringLiteral("state"), trimmed(f.state).toUpper());
    // The phone and CEP go through digits(); the other values are only trimmed.
    data.insert(QStringLiteral("zip_code"), digits(f.zipCode));
    return data;
}

OrderedJson RegisterWizardScreen::_companyData() const {
    const Fields& f = *m_fields;
    const QString companyName = trimmed(f.companyName);
    const QString tradeName = trimmed(f.tradeName);
    OrderedJson data = OrderedJson::object();
    data.insert(QStringLiteral("company_name"), companyName);
    // A blank trade name falls back to the company name. For example, a company "Alfa" with no
    // trade name sends "Alfa" under both keys.
    data.insert(QStringLiteral("trade_name"), tradeName.isEmpty() ? companyName : tradeName);
    data.insert(QStringLiteral("cnpj"), trimmed(f.cnpj));
    data.insert(QStringLiteral("company_email"), trimmed(f.companyEmail));
    // The company phone and CEP go through digits(); the rest go through trimmed(), and the UF is
    // also upper-cased.
    data.insert(QStringLiteral("company_phone"), digits(f.companyPhone));
    data.insert(QStringLiteral("company_address"), trimmed(f.companyAddress));
    data.insert(QStringLiteral("company_neighborhood"), trimmed(f.companyNeighborhood));
    data.insert(QStringLiteral("company_city"), trimmed(f.companyCity));
    data.insert(QStringLiteral("company_state"), trimmed(f.companyState).toUpper());
    data.insert(QStringLiteral("company_zip_code"), digits(f.companyZipCode));
    return data;
}

QCoro::Task<> RegisterWizardScreen::_nextStep() {
    // Returns at once unless step 1 is the current step.
    if (m_currentStep != 0) co_return;
    // Invalid fields stop the handler here, before any request.
    if (!m_userForm->validate()) co_return;
    // This weak pointer turns null if the page is destroyed during the await. The check below then
    // stops any use of this.
    QPointer<RegisterWizardScreen> self(this);
    // attempt turns the awaited request into an Outcome that holds either a value or an error.
    const Outcome<bool> acceptedOutcome =
        co_await attempt(provider<RegistrationProvider>()->saveStep1Data(_userData()));
    // Only a failed request is logged; a false result is not.
    if (!acceptedOutcome.ok())
        qWarning().noquote() << "❌ [REGISTER_WIZARD] etapa 1:" << acceptedOutcome.error();
    // Moving on needs a completed request that returned true.
    const bool accepted = acceptedOutcome.ok() && acceptedOutcome.value();
    if (!self || !accepted) co_return;
    // The step is switched only after saveStep1Data reports acceptance. The step 1 fields stay
    // filled inside the stack.
    m_currentStep = 1;
    _showCurrentStep();
}

void RegisterWizardScreen::_previousStep() {
    // If step 1 is already showing, nothing happens. Otherwise step 1 is shown with its fields as
    // they were left.
    if (m_currentStep <= 0) return;
    m_currentStep = 0;
    _showCurrentStep();
}

QCoro::Task<> RegisterWizardScreen::_finishRegistration() {
    // Invalid company fields stop the handler here. Only _companyData is sent with this request.
    if (!m_companyForm->validate()) co_return;
    // This weak pointer guards the await in the same way as in _nextStep.
    QPointer<RegisterWizardScreen> self(this);
    const Outcome<bool> doneOutcome =
        co_await attempt(provider<RegistrationProvider>()->completeRegistration(
            _companyData(), provider<AuthProvider>()));
    if (!doneOutcome.ok())
        qWarning().noquote() << "❌ [REGISTER_WIZARD] etapa 2:" << doneOutcome.error();
    const bool done = doneOutcome.ok() && doneOutcome.value();
    // A destroyed page, a failed request or a false result ends the handler here, leaving the
    // wizard on step 2.
    if (!self || !done) co_return;
    // The success message is raised from this page first, and the home route is then pushed with
    // pushNamedAndRemoveUntil.
    ui::showAccountCreatedMessage(this);
    if (Navigator* navigator = ui::navigatorOf(this))
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
}
