/*
 * Builds the form widget shared by the category and grid forms and runs their save. The
 * constructor lays out a fixed title bar over a scrolling page: banner, name and description
 * fields, status block, then the save and "Cancelar" buttons. It records where insertBlock adds a
 * form's extra block and wraps the page in a FormState that validateFields asks. A subclass's
 * save() checks isBusy and validateFields, then awaits runSave. runSave checks the right again,
 * sets the busy flag, awaits the model call and reports the outcome. The busy flag is shared by
 * the save button's loading state, the disabled "Cancelar" and the leave guard's saving test.
 */
#include "screens/categories/record_form.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/record_form_rules.h"
#include "screens/categories/category_rights.h"
#include "screens/common/page_context.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/form_state.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/labels.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/theme/app_theme.h"

// _isActive is set in the initializer list because buildStatusBlock, called later in this body,
// reads it for the switch and the status text.
RecordForm::RecordForm(const Texts& texts, bool initiallyActive, std::function<void()> onSuccess,
                       QWidget* parent)
    : QWidget(parent),
      _isActive(initiallyActive),
      m_onSuccess(std::move(onSuccess)),
      m_statusOn(texts.statusOn),
      m_statusOff(texts.statusOff) {
    // The styled background and the palette together paint the theme background behind the title
    // bar and the scroll area.
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::background);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar(texts));

    // The scroll column holds the page, which is set as its widget only at the end, after
    // everything has been added to it.
    auto* scroll = scrollColumn(this, texts.objectPrefix + QStringLiteral("FormScroll"));
    auto* page = new QWidget;
    page->setObjectName(texts.objectPrefix + QStringLiteral("FormPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    setVariant(page, Variant::Tinted);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(16);
    m_column->addWidget(buildBanner(texts));
    m_column->addSpacing(8);

    // The message is copied into a local so that the validator lambda owns it. `texts` is only
    // borrowed for this constructor call.
    const QString nameRequired = texts.nameRequired;
    _nameController = new CustomTextField(
        CustomTextField::Options{.label = texts.nameLabel,
                                 .hint = texts.nameHint,
                                 .prefixIcon = texts.nameIcon,
                                 .keyboardType = CustomTextField::KeyboardType::Name,
                                 .validator =
                                     [nameRequired](const QString& text) {
                                         // Applies the shared name rule with this form's own
                                         // required-field message.
                                         return record_form::nameError(text, nameRequired);
                                     }},
        page);
    _nameController->setObjectName(texts.objectPrefix + QStringLiteral("NameField"));
    m_column->addWidget(_nameController);

    _descriptionController = new CustomTextField(
        CustomTextField::Options{.label = QStringLiteral("Descrição (Opcional)"),
                                 .hint = texts.descriptionHint,
                                 .prefixIcon = QStringLiteral("description"),
                                 .maxLines = 3,
                                 .validator = &record_form::descriptionError},
        page);
    _descriptionController->setObjectName(texts.objectPrefix + QStringLiteral("DescriptionField"));
    m_column->addWidget(_descriptionController);
    // This is the layout position just after the description field, where insertBlock adds blocks.
    // Banner (0), spacing (1), name (2) and description (3) give 4, so the status block added next
    // is pushed down by any inserted block.
    m_blockIndex = m_column->count();

    m_column->addWidget(buildStatusBlock(texts));
    m_column->addSpacing(8);

    m_save = new LoadingButton(texts.saveText, page);
    m_save->setObjectName(texts.objectPrefix + QStringLiteral("SaveButton"));
    // Each click starts the form's own save coroutine and does not await it, so the click handler
    // returns at once.
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        auto task = save();
        Q_UNUSED(task);
    });
    m_column->addWidget(m_save);

    m_cancel =
        createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Outlined, QColor(), page);
    m_cancel->setObjectName(texts.objectPrefix + QStringLiteral("CancelButton"));
    m_cancel->setMinimumHeight(48);
    // "Cancelar" goes through the same leave request as the back button, so unsaved typing is
    // asked about.
    connect(m_cancel, &QPushButton::clicked, this, [this] { requestLeave(this); });
    m_column->addWidget(m_cancel);
    m_column->addStretch(1);

    scroll->setWidget(page);
    layout->addWidget(scroll, 1);

    // validateFields runs every field's check through this FormState. The destructor deletes it.
    m_form = new FormState(page);
    // Enter anywhere in the form acts as a click on save.
    desktop_manners::submitOnEnter(this, m_save);
    // Focus given to the form as a whole goes to the name field.
    setFocusProxy(_nameController);
}

void RecordForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show moves the focus. Later shows leave it where the user put it.
    if (m_focusedOnce) return;
    m_focusedOnce = true;
    // Once the panel has taken the focus for itself, the name is ready for typing.
    QPointer<RecordForm> self(this);
    // This is deferred to the next event loop turn, so whatever takes the focus while the panel
    // opens goes first. If the focus then already lies inside the form, it is left alone.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->isAncestorOf(QApplication::focusWidget()))
            self->_nameController->setFocus();
    });
}

RecordForm::~RecordForm() {
    delete m_form;
}

// A fixed 56px bar whose back button requests leaving, the same as "Cancelar", and whose title
// takes the remaining width.
QWidget* RecordForm::buildTitleBar(const Texts& texts) {
    auto* bar = new QWidget(this);
    bar->setObjectName(texts.objectPrefix + QStringLiteral("FormAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    setVariant(bar, Variant::AppBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);

    auto* back = new QToolButton(bar);
    back->setObjectName(texts.objectPrefix + QStringLiteral("FormBackButton"));
    back->setToolTip(QStringLiteral("Voltar"));
    back->setAccessibleName(QStringLiteral("Voltar"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), Qt::white, 24));
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    setVariant(back, Variant::OnPrimaryIconButton);
    // Leaving never waits for a running save; typed work is asked about first.
    connect(back, &QToolButton::clicked, this, [this] { requestLeave(this); });
    row->addWidget(back);

    QLabel* title = plainLabel(
        texts.title, QStringLiteral("color: white; font-size: 20px; font-weight: 600;"), bar);
    title->setObjectName(texts.objectPrefix + QStringLiteral("FormTitle"));
    row->addWidget(title, 1);
    return bar;
}

QWidget* RecordForm::buildBanner(const Texts& texts) {
    // The banner is created without a parent; adding it to m_column's layout places it on the
    // page.
    auto* banner = new QWidget;
    banner->setObjectName(texts.objectPrefix + QStringLiteral("FormBanner"));
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    column->addWidget(new IconTile(texts.bannerIcon, AppTheme::primary, 48,
                                   tintColour(AppTheme::primary, 31), 88, 20, banner),
                      0, Qt::AlignHCenter);
    column->addSpacing(8);
    QLabel* heading = plainLabel(
        texts.bannerHeading,
        QStringLiteral("font-size: 22px; font-weight: 700; color: " QSS_TEXT ";"), banner);
    heading->setObjectName(texts.objectPrefix + QStringLiteral("FormHeading"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel* text = plainLabel(
        texts.bannerText, QStringLiteral("font-size: 14px; color: " QSS_TEXT_SUBTLE ";"), banner);
    text->setObjectName(texts.objectPrefix + QStringLiteral("FormExplanation"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    return banner;
}

// A white rounded card holding the status icon, the heading with the on/off text, and the switch
// that writes _isActive.
QWidget* RecordForm::buildStatusBlock(const Texts& texts) {
    auto* block = new QWidget;
    block->setObjectName(texts.objectPrefix + QStringLiteral("StatusBlock"));
    block->setAttribute(Qt::WA_StyledBackground);
    // The ID selector styles the block only, so its child labels do not inherit the border and
    // background.
    block->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid " QSS_BORDER ";"
                                        " border-radius: 12px; }")
                             .arg(block->objectName()));
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    m_statusIcon = new QLabel(block);
    m_statusIcon->setObjectName(texts.objectPrefix + QStringLiteral("StatusIcon"));
    m_statusIcon->setFixedSize(32, 32);
    row->addWidget(m_statusIcon);
    auto* texts_ = new QVBoxLayout;
    texts_->setSpacing(2);
    texts_->addWidget(plainLabel(
        texts.statusHeading,
        QStringLiteral("font-size: 15px; font-weight: 600; color: " QSS_TEXT ";"), block));
    m_statusText = plainLabel(QString(), Variant::Hint, block);
    m_statusText->setObjectName(texts.objectPrefix + QStringLiteral("StatusText"));
    m_statusText->setWordWrap(true);
    texts_->addWidget(m_statusText);
    row->addLayout(texts_, 1);
    m_switch = new ToggleSwitch(block);
    m_switch->setObjectName(texts.objectPrefix + QStringLiteral("ActiveSwitch"));
    m_switch->setAccessibleName(texts.statusHeading);
    // The switch is set before the toggled connection exists, so this does not run the lambda.
    // That is why drawStatus is called once at the end.
    m_switch->setChecked(_isActive);
    // Each toggle updates the flag that the subclass's save reads, and redraws the icon and text.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        _isActive = on;
        drawStatus();
    });
    row->addWidget(m_switch);
    drawStatus();
    return block;
}

// Draws the on or off icon in the primary or hint colour, sets the "active" property, and shows
// statusOn or statusOff.
void RecordForm::drawStatus() {
    m_statusIcon->setPixmap(AppIcons::pixmap(
        _isActive ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"),
        _isActive ? AppTheme::primary : AppTheme::textHint, 32, devicePixelRatioF()));
    m_statusIcon->setProperty("active", _isActive);
    m_statusText->setText(_isActive ? m_statusOn : m_statusOff);
}

void RecordForm::watchForLeaving() {
    auto* guard = new FormLeaveGuard(this);
    // The guard's saving test reads m_busy, so it can tell when a save is running.
    guard->setSavingTest([this] { return m_busy; });
}

void RecordForm::insertBlock(QWidget* block) {
    // The block is moved onto the page. Every call inserts at the same index, so a later block
    // lands above an earlier one.
    block->setParent(m_column->parentWidget());
    m_column->insertWidget(m_blockIndex, block);
}

bool RecordForm::validateFields() {
    return m_form->validate();
}

void RecordForm::setBusy(bool busy) {
    // The back button is left enabled; only "Cancelar" is disabled while busy.
    m_busy = busy;
    m_save->setLoading(busy);
    m_cancel->setEnabled(!busy);
}

bool RecordForm::stillShown() const {
    // A panel on its way out counts as closed: its outcome is no longer shown.
    if (const ModalRoute* route = ModalRoute::enclosing(this)) return !route->isClosing();
    return isStillShown(this);
}

QCoro::Task<> RecordForm::runSave(SaveSteps steps) {
    // The forms also open as pages of their own, past the panels' check.
    if (!category_rights::allowedOrTold(this)) co_return;
    // The flag is set before the await, so a second click sees isBusy and its save stops at once.
    setBusy(true);
    QPointer<RecordForm> self(this);
    // attempt turns the call into an Outcome. A failure there is an unexpected error, while a
    // false value is the model reporting that it could not save.
    const Outcome<bool> saved = co_await attempt(steps.call());
    // The form may have been deleted or its panel closed during the await. In either case nothing
    // more is shown or touched.
    if (!self || !self->stillShown()) co_return;
    if (!saved.ok()) {
        qWarning().noquote() << "❌ Erro inesperado ao salvar:" << saved.error();
        showErrorMessage(this, QStringLiteral("Erro inesperado: ") + failureDetail(saved.reason()));
    } else if (saved.value()) {
        showSuccessMessage(this, steps.succeeded);
        if (m_onSuccess) {
            // The handler is copied before it is called, because onSuccess may destroy this form,
            // and m_onSuccess with it, while it runs.
            const std::function<void()> onSuccess = m_onSuccess;
            onSuccess();
        } else {
            // Without a handler, the form closes its own page with true.
            closeWithTrue(this);
        }
        // After the handover the form may no longer exist, so nothing below may touch it.
        if (!self) co_return;
    } else {
        // The model's own error text wins; steps.failed is shown only when there is none.
        const std::optional<QString> error = steps.error();
        showErrorMessage(this, error ? *error : steps.failed);
    }
    // After a save the panel is on its way out and the form stays busy.
    if (self && self->stillShown()) setBusy(false);
}
