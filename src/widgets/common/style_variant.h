#pragma once

#include "models/tone.h"

class QWidget;

// The named looks of the application style sheet. A widget takes one of them
// instead of carrying a style sheet of its own: the sheet matches it as
// [variant="<name>"] (AppTheme::applicationStyleSheet), so the look of every
// such widget is written once, in the theme.
enum class Variant {
    // Buttons, bars and figures shared by the sheets, side panels and bars.
    ActionButton,     // a large filled button, 12 px corners, bold 16 px: the action that ends a
                      // sheet; green, or its tone's colour (danger for a destructive one)
    OutlinedButton,   // a large white button with a grey edge: the other choice beside an action
    LinkButton,       // a bare bold text button, green; grey in the neutral tone
    OptionTile,       // a white tile with a light edge, green edge and tint on hover and focus:
                      // one choice of a sheet that lists choices
    RoundIconButton,  // a bare round icon button, grey fill on hover and focus; green in the
                      // success tone
    OnPrimaryTitle,   // the white title of a green bar or head
    OnPrimaryNote,    // the pale white line under it
    OnPrimaryTextButton,  // a white text button on a green bar
    ThinProgress,         // a thin progress bar on a grey track, green or in its tone's colour
    CountPill,            // a white bold figure on a pill of green or its tone's colour
    StatusTitle,          // the bold title of a panel in a tone (Panel), in the tone's ink
    StatusFigure,         // the large figure of such a panel, in the tone's ink
    OutlinedFields,       // a filter sheet whose drop-downs and lines are outlined in grey with
                          // 6 px corners
    // Buttons and fields.
    PrimaryButton,        // green, white text: the one action of an empty or failed list
    FloatingButton,       // green, white text, well rounded: the action that floats over a page
    SheetCloseButton,     // the round grey close button of a sheet
    OnPrimaryIconButton,  // an icon button on a green bar: a light ring on hover and focus
    BareIconButton,       // an icon button without frame or fill
    SearchField,          // the search line of a list's toolbar
    FormChoice,           // a choice box of a form, as tall and round as its text fields
    // Text.
    Heading,       // the title of a page or a panel
    Title,         // the title of a dialog, a sheet or a card
    SectionTitle,  // the title of a section within a form or a card
    Body,          // a paragraph of a dialog or a sheet
    Hint,          // a line that explains a field or a section
    Note,          // small print under a value
    EmptyText,     // what an empty list says
    ErrorText,     // what a list that failed to load says
    OnDarkText,    // text on a dark or coloured band
    NoteText,      // the text of a note box, in its tone's ink
    // Surfaces and lines.
    Tinted,        // the light green background of the application
    Muted,         // the grey background of lists and forms
    Surface,       // a white body or column
    Clear,         // a scroll area or its content that shows what lies behind it
    AppBar,        // a green title bar
    TopBar,        // a white bar over a page, ruled off below
    Footer,        // a white band of actions under a form, ruled off above
    SideColumn,    // a white column at the left of a page, ruled off at its right
    Card,          // a white card with rounded corners and a light edge
    Box,           // a rounded box in a tone's pale fill and edge: a note, a notice (8 px corners)
    Panel,         // the same, larger: a section or a card of a form (12 px corners)
    PlainBox,      // a rounded box in a tone's pale fill, without an edge (8 px corners)
    Chip,          // a small tag in a tone's pale fill: a price, a stock, a state; a label in it
                   // takes the tone's ink
    ProgressBand,  // the pale green band that shows a long task under way
    SheetHandle,   // the grip at the top of a bottom sheet
    Rule,          // a line of the line role (QFrame::HLine)
    BorderLine,    // a one-pixel line in the border colour
    DividerLine,   // a one-pixel line in the divider colour
    // Shared by the screens of sales, customers, the dashboard and sign-in.
    IconTile,          // a tile in a tone's pale fill behind an icon (12 px corners)
    SolidButton,       // a button filled in a tone's strong colour, white text: pay, confirm
    TextLink,          // a text button without a frame, in the brand green or a tone's colour:
                       // a link of a page (underlined under the pointer)
    RaisedCard,        // a white card with rounded corners and no edge, set off by a shadow
                       // or the page around it; as a button it lightens under the pointer
    ToneText,          // a figure in a tone's strong colour: a growth, a rise or a fall
    Banner,            // the head of a side column in a tone's gradient
    SideAction,        // a white rounded button of a side column that opens a list or a
                       // sheet; its labels grey out with it
    Veil,              // a translucent light box on a coloured band, a message's detail
    OnDarkStrongText,  // bold text on a dark or coloured band: a message's heading
    CardTitle,         // the title of a card of a form (17 px, bold)
};

// The name the style sheet matches.
const char* variantName(Variant variant);

// The name the style sheet matches as [tone="<name>"].
const char* toneName(Tone tone);

// Gives `widget` the look; a widget already shown is polished again so the
// change shows at once.
void setVariant(QWidget* widget, Variant variant);
// The same in a tone: the boxes and chips take their fill and edge from it,
// note and chip text its ink. A box or a chip draws its background even as a
// plain QWidget.
void setVariant(QWidget* widget, Variant variant, Tone tone);
