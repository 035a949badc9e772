/*
 * Turns the Variant and Tone enums into the names the application style sheet matches, stores them
 * on a widget as its "variant" and "tone" dynamic properties, and polishes the widget again so the
 * sheet's attribute selectors take hold at once. The properties must be set before repolish runs,
 * because polishing is when the sheet reads them. The overload without a tone removes any tone
 * left from an earlier call. The overload with a tone also lets the box-like looks paint their
 * background on a plain QWidget.
 */
#include "widgets/common/style_variant.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

// Each enumerator returns a fixed literal, and that literal is what the [variant="..."] selectors
// must spell. Several names differ from their enumerator (PrimaryButton gives "primary",
// OnPrimaryTextButton gives "onPrimaryText"), so search the sheet by the string, not by the enum
// name.
const char* variantName(Variant variant) {
    switch (variant) {
        case Variant::ActionButton:
            return "action";
        case Variant::OutlinedButton:
            return "outlined";
        case Variant::LinkButton:
            return "link";
        case Variant::OptionTile:
            return "optionTile";
        case Variant::RoundIconButton:
            return "roundIcon";
        case Variant::OnPrimaryTitle:
            return "onPrimaryTitle";
        case Variant::OnPrimaryNote:
            return "onPrimaryNote";
        case Variant::OnPrimaryTextButton:
            return "onPrimaryText";
        case Variant::ThinProgress:
            return "thinProgress";
        case Variant::CountPill:
            return "countPill";
        case Variant::StatusTitle:
            return "statusTitle";
        case Variant::StatusFigure:
            return "statusFigure";
        case Variant::OutlinedFields:
            return "outlinedFields";
        case Variant::PrimaryButton:
            return "primary";
        case Variant::FloatingButton:
            return "floating";
        case Variant::SheetCloseButton:
            return "sheetClose";
        case Variant::OnPrimaryIconButton:
            return "onPrimaryIcon";
        case Variant::BareIconButton:
            return "bareIcon";
        case Variant::SearchField:
            return "search";
        case Variant::FormChoice:
            return "formChoice";
        case Variant::Heading:
            return "heading";
        case Variant::Title:
            return "title";
        case Variant::SectionTitle:
            return "sectionTitle";
        case Variant::Body:
            return "body";
        case Variant::Hint:
            return "hint";
        case Variant::Note:
            return "note";
        case Variant::EmptyText:
            return "emptyText";
        case Variant::ErrorText:
            return "errorText";
        case Variant::OnDarkText:
            return "onDarkText";
        case Variant::NoteText:
            return "noteText";
        case Variant::Tinted:
            return "tinted";
        case Variant::Muted:
            return "muted";
        case Variant::Surface:
            return "surface";
        case Variant::Clear:
            return "clear";
        case Variant::AppBar:
            return "appBar";
        case Variant::TopBar:
            return "topBar";
        case Variant::Footer:
            return "footer";
        case Variant::SideColumn:
            return "sideColumn";
        case Variant::Card:
            return "card";
        case Variant::Box:
            return "box";
        case Variant::Panel:
            return "panel";
        case Variant::PlainBox:
            return "plainBox";
        case Variant::Chip:
            return "chip";
        case Variant::ProgressBand:
            return "progressBand";
        case Variant::SheetHandle:
            return "sheetHandle";
        case Variant::Rule:
            return "rule";
        case Variant::BorderLine:
            return "borderLine";
        case Variant::DividerLine:
            return "dividerLine";
        case Variant::IconTile:
            return "iconTile";
        case Variant::SolidButton:
            return "solid";
        case Variant::TextLink:
            return "textLink";
        case Variant::RaisedCard:
            return "raisedCard";
        case Variant::ToneText:
            return "toneText";
        case Variant::Banner:
            return "banner";
        case Variant::SideAction:
            return "sideAction";
        case Variant::Veil:
            return "veil";
        case Variant::OnDarkStrongText:
            return "onDarkStrongText";
        case Variant::CardTitle:
            return "cardTitle";
    }
    // Reached only when `variant` holds a value outside the listed enumerators, since every
    // enumerator returns inside the switch.
    return "";
}

// Five tones, each mapped to a lowercase name that the sheet matches as [tone="..."].
const char* toneName(Tone tone) {
    switch (tone) {
        case Tone::Neutral:
            return "neutral";
        case Tone::Info:
            return "info";
        case Tone::Success:
            return "success";
        case Tone::Warning:
            return "warning";
        case Tone::Danger:
            return "danger";
    }
    // As in variantName, reached only for a value that is not one of the five enumerators.
    return "";
}

namespace {

// A widget not yet polished is skipped, because its first polish reads the properties anyway. A
// polished one must be unpolished and polished again before the sheet drops the rules it resolved
// earlier, and update() then schedules the repaint.
void repolish(QWidget* widget) {
    // A style sheet reads dynamic properties when it polishes a widget.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

}  // namespace

// Passing an invalid QVariant removes the dynamic "tone" property, so no [tone="..."] selector
// matches afterwards. The WA_StyledBackground attribute is left as it is.
void setVariant(QWidget* widget, Variant variant) {
    widget->setProperty("variant", QString::fromLatin1(variantName(variant)));
    // A look taken without a tone shows its own colours, not a tone set before.
    widget->setProperty("tone", QVariant());
    repolish(widget);
}

// WA_StyledBackground is only ever set here and never cleared. A widget moved from Box to another
// look keeps painting its style sheet background.
void setVariant(QWidget* widget, Variant variant, Tone tone) {
    widget->setProperty("variant", QString::fromLatin1(variantName(variant)));
    widget->setProperty("tone", QString::fromLatin1(toneName(tone)));
    // Only Box, Panel, PlainBox, Chip, IconTile and Banner get the attribute. Without it, a plain
    // QWidget ignores a background given by the style sheet.
    if (variant == Variant::Box || variant == Variant::Panel || variant == Variant::PlainBox ||
        variant == Variant::Chip || variant == Variant::IconTile || variant == Variant::Banner)
        widget->setAttribute(Qt::WA_StyledBackground);
    repolish(widget);
}
