#pragma once

#include <QtGlobal>

class QApplication;
class QWidget;

// A barcode reader is a keyboard that types a code far faster than any hand,
// then Enter, into whatever has the focus. What the program watches of the
// keys the window system delivers, so that a sheet, panel or dialog that
// opens in the middle of a code never takes the rest of it, and a reader's
// Enter answers no question:
// - a run is printable keys each within kRunGapMs of the one before, by the
//   events' own timestamps (events that carry none never make a run);
// - the keys of a run that began before a modal opened go on where the run
//   was going when that is a field that takes codes (the add-product search
//   under a notice), else nowhere, and the code is named in a message;
// - the Enter that ends a run of kCodeLength keys or more presses nothing in
//   a modal unless it ends the code in a field of the modal that takes codes
//   (a barcode field, where the seller sees it and the form moves on); the
//   code is named.
// A modal that exists to take codes (the add-product sheet) says so in its
// options and is left alone.
namespace reader_keys {

// A reader sends a key every 5 to 20 ms; nobody types two keys 35 ms apart
// three times running.
inline constexpr int kRunGapMs = 35;
inline constexpr int kCodeLength = 4;

void install(QApplication* app);

// The run under way as the last key came (0: none). A modal notes it as it opens.
quint64 currentRun();

// Marks `field` as one that takes a reader's codes: a run that a modal cut
// into goes on there, and in a modal a reader's Enter ends its code there.
void takesCodes(QWidget* field);

}  // namespace reader_keys
