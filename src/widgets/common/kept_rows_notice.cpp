#include "widgets/common/kept_rows_notice.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "providers/list_load.h"
#include "widgets/common/edge_shadow.h"
#include "widgets/common/note_box.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/top_band_pin.h"

KeptRowsNotice::KeptRowsNotice(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Surface);
    // The list's own margins around the box, so it lines up with the rows.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 4);
    const NoteBox note = noteBox(Tone::Warning, QString(), this, QStringLiteral("history"));
    note.text->setObjectName(name + QStringLiteral("Text"));
    m_text = note.text;
    m_retry = new QPushButton(QStringLiteral("Tentar novamente"), note.box);
    m_retry->setObjectName(name + QStringLiteral("Retry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    setVariant(m_retry, Variant::LinkButton);
    note.box->layout()->addWidget(m_retry);
    static_cast<QHBoxLayout*>(note.box->layout())->setAlignment(m_retry, Qt::AlignVCenter);
    outer->addWidget(note.box);
    connect(m_retry, &QPushButton::clicked, this, &KeptRowsNotice::retryRequested);
    hide();
    // It stays until a load goes through, with a button to press: it takes
    // its own room above the rows, never hiding the first of them.
    new TopBandPin(this, TopBandPin::Mode::Room);
    new EdgeShadow(this, 4, 40);
}

void KeptRowsNotice::showKeptSince(const std::optional<DateTime>& since) {
    if (since) m_text->setText(keptRowsText(*since));
    setVisible(since.has_value());
    // The parent's pages can change under it while it is shown.
    if (since) raise();
}
