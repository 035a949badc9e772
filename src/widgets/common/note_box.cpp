#include "widgets/common/note_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// The icon in the tone's strong colour; a failure takes the error red, the red
// of failed fields, rather than the red of a cancelled status.
QColor iconColour(Tone tone) {
    return tone == Tone::Danger ? AppTheme::error : AppTheme::toneColour(tone);
}

}  // namespace

NoteBox noteBox(Tone tone, const QString& text, QWidget* parent, const QString& icon) {
    NoteBox note;
    note.box = new QFrame(parent);
    setVariant(note.box, Variant::Box, tone);
    auto* row = new QHBoxLayout(note.box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    if (!icon.isEmpty()) {
        note.icon = iconLabel(icon, iconColour(tone), 20, note.box);
        row->addWidget(note.icon, 0, Qt::AlignTop);
    }
    note.text = textLabel(text, note.box);
    note.text->setTextFormat(Qt::PlainText);
    note.text->setWordWrap(true);
    setVariant(note.text, Variant::NoteText, tone);
    row->addWidget(note.text, 1);
    return note;
}
