/*
 * Shows the customer form as a full page with an app bar, either for creating a customer or for
 * editing the one passed in. The shared CustomerFormFields supplies every input, and this file
 * arranges them in one centred column. The bar's save action, the narrow-window submit button and
 * Enter in each text field all lead to the same _saveCustomer coroutine. A save validates the
 * fields, puts the page into its saving state and submits through the CustomerService. It then
 * either reports success and closes with true, or restores the form and shows the failure.
 */
#include "screens/customers/customer_form_screen.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/customers/customer_form_fields.h"
#include "services/customer_service.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/page_app_bar.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

CustomerFormScreen::CustomerFormScreen(std::optional<Customer> customer, QWidget* parent)
    : QWidget(parent), m_service(std::make_unique<CustomerService>()) {
    setObjectName(QStringLiteral("customerFormScreen"));
    // Created before the builders run, because buildAppBar and buildForm both call isEditing(),
    // which dereferences m_fields.
    m_fields = new CustomerFormFields(CustomerFormFields::Variant::Page, customer, this);

    QWidget* bar = buildAppBar();  // first: the Tab order follows the order of creation
    // The returned stacked body is what setSaving flips: page 1 while a save runs, page 0
    // otherwise.
    m_body = layOutFormPage(this, bar, buildForm(), QStringLiteral("customerFormBody"));
    // The page opens ready for typing the name.
    setFocusProxy(m_fields->name()->editor());
    // Filled: what is typed from here on is asked about before the page goes.
    auto* guard = new FormLeaveGuard(this);
    // The guard gets m_saving through a callback, so each time it asks it reads the current value
    // rather than a copy taken at construction.
    guard->setSavingTest([this] { return m_saving; });
    // A changed birth date marks the form as changed for the guard, through this connection.
    connect(m_fields->birthDate(), &BirthDateField::dateChanged, guard,
            [guard] { guard->markChanged(); });
}

CustomerFormScreen::~CustomerFormScreen() = default;

bool CustomerFormScreen::isEditing() const {
    return m_fields->isEditing();
}

QWidget* CustomerFormScreen::buildAppBar() {
    const FormPageBar bar = buildFormPageBar(
        QStringLiteral("customerForm"),
        isEditing() ? QStringLiteral("Editar Cliente") : QStringLiteral("Novo Cliente"),
        QStringLiteral("SALVAR"), this);
    // The back button asks to leave through requestLeave rather than closing the page directly.
    connect(bar.bar->backButton(), &QToolButton::clicked, this, [this] { requestLeave(this); });
    m_saveAction = bar.save;
    // Same coroutine as the narrow button and Enter; setSaving hides this action while a save
    // runs.
    connect(m_saveAction, &QPushButton::clicked, this, [this] { _saveCustomer(); });
    return bar.bar;
}

QWidget* CustomerFormScreen::buildForm() {
    auto* scroll = scrollColumn(this, QStringLiteral("customerFormScroll"));
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("customerForm"));
    form->setAttribute(Qt::WA_StyledBackground);
    setVariant(form, Variant::Muted);
    auto* outer = new QHBoxLayout(form);
    outer->setContentsMargins(16, 16, 16, 16);
    // A readable width on a wide window, the whole width on a narrow one.
    auto* holder = new QWidget(form);
    // Example: a 1200-pixel-wide form minus the 16-pixel margins leaves 1168. The holder stops at
    // 720, and the two stretches of 1 split the remaining 448, 224 on each side, which centres the
    // column. Below 720 the holder's stretch of 100 against 1 and 1 gives it nearly all the width.
    holder->setMaximumWidth(720);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    outer->addStretch(1);
    outer->addWidget(holder, 100);
    outer->addStretch(1);

    // Moves a widget from CustomerFormFields under the holder and hands it back, so it can be
    // added to a layout inline.
    const auto adopt = [holder](QWidget* w) {
        w->setParent(holder);
        return w;
    };
    // Puts two widgets on one row, both top-aligned so they start level even if their heights
    // differ; the stretches set the ratio of their widths.
    const auto pair = [&adopt](QWidget* left, int leftStretch, QWidget* right, int rightStretch) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(adopt(left), leftStretch, Qt::AlignTop);
        row->addWidget(adopt(right), rightStretch, Qt::AlignTop);
        return row;
    };

    CustomerFormFields* f = m_fields;
    column->addWidget(adopt(f->name()));
    column->addWidget(adopt(f->email()));
    column->addWidget(adopt(f->phone()));
    // The type block takes one third of the row and the document field two thirds.
    column->addLayout(pair(f->typeBlock(), 1, f->document(), 2));
    column->addWidget(adopt(f->birthDateBlock()));
    column->addWidget(adopt(f->creditLimit()));

    auto* divider = new QFrame(holder);
    divider->setFrameShape(QFrame::HLine);
    setVariant(divider, Variant::Rule);
    column->addWidget(divider);
    auto* heading = new QLabel(QStringLiteral("Endereço (Opcional)"), holder);
    heading->setObjectName(QStringLiteral("customerAddressHeading"));
    setVariant(heading, Variant::SectionTitle);
    column->addWidget(heading);
    column->addWidget(adopt(f->address()));
    column->addLayout(pair(f->city(), 2, f->state(), 1));
    column->addWidget(adopt(f->cep()));

    // Hidden at first; updateNarrowButton decides its visibility from the window width on every
    // resize and on every change of the saving state.
    m_submit = new LoadingButton(
        isEditing() ? QStringLiteral("ATUALIZAR CLIENTE") : QStringLiteral("CRIAR CLIENTE"),
        holder);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { _saveCustomer(); });
    m_submit->setObjectName(QStringLiteral("customerFormSubmitButton"));
    m_submit->hide();
    column->addWidget(m_submit);
    column->addStretch(1);

    // Enter in any text field saves, as the primary action.
    for (CustomTextField* field : {f->name(), f->email(), f->phone(), f->document(),
                                   f->creditLimit(), f->address(), f->city(), f->state(), f->cep()})
        connect(field, &CustomTextField::returnPressed, this, [this] { _saveCustomer(); });

    scroll->setWidget(form);
    return scroll;
}

void CustomerFormScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateNarrowButton();
}

void CustomerFormScreen::updateNarrowButton() {
    const QWidget* top = window();
    // Uses the top-level window's width, not this page's. Example: at 599 pixels, and when no save
    // is running, the button shows; at 600 it hides. Without a window it stays hidden.
    m_submit->setVisible(!m_saving && top && top->width() < kNarrowWidth);
}

void CustomerFormScreen::setSaving(bool saving) {
    m_saving = saving;
    // Index 1 is shown while saving and index 0 otherwise, so the form is swapped out for the
    // duration of the request.
    m_body->setCurrentIndex(saving ? 1 : 0);
    m_saveAction->setVisible(!saving);
    updateNarrowButton();
}

QCoro::Task<> CustomerFormScreen::_saveCustomer() {
    // Bar, button and Enter can all fire while a save is awaited; m_saving makes every trigger
    // after the first return at once.
    if (m_saving) co_return;
    if (!m_fields->validate()) co_return;
    setSaving(true);
    // Mode and record are fixed before the await, so edits made during the request do not change
    // what was submitted.
    const bool editing = isEditing();
    const Customer record = customer_form::buildRecord(m_fields->customer(), m_fields->input());
    // The page may be destroyed while the request is awaited; after resuming, this is touched only
    // while self is still valid.
    QPointer<CustomerFormScreen> self(this);
    const Outcome<void> submitted =
        co_await attempt(customer_form::submit(*m_service, editing, record));
    if (submitted.ok()) {
        // A page closed meanwhile shows nothing.
        if (!self) co_return;
        customer_form::showSaved(this, editing);
        closeWithTrue(this);
        co_return;
    }
    // Logged before the self check because it reads only submitted, not the page.
    qWarning().noquote() << QStringLiteral("❌ Erro no formulário: ") + submitted.error();
    if (!self) co_return;
    setSaving(false);
    customer_form::showFailure(this, submitted.reason());
}
