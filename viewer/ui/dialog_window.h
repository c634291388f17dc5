// The small framed dialogs the directory screen opens over its header (the
// file operations, the description editor): 44 rows from y = 10, as wide as
// their texts, centred on x = 320 but kept clear of the logo.
#pragma once

#include <cstdint>
#include <string_view>

namespace viewer {

inline constexpr int kDialogTop = 10, kDialogHeight = 44;
inline constexpr uint8_t kDialogRamp = 48;
// The texts: a heading in colour 15 with shadow 7, a detail line (a field)
// in colour 11, both 6 pixels in from the window's left edge.
inline constexpr int kDialogTextInset = 6, kDialogHeadingY = 18, kDialogDetailY = 34;
inline constexpr uint8_t kDialogHeading = 15, kDialogShadow = 7, kDialogDetail = 11;

struct Dialog {
  int x = 0;
  int width = 0;
};

// The width for texts of up to columns characters.
int DialogWidth(int columns);
// The left edge of a dialog that wide (one wider than the screen allows
// from x = 5 moves left to stay on the screen; at most the screen's width).
int DialogLeft(int width);
// The pointer hidden and the window opened.
Dialog OpenDialog(int width);
// The window's inside cleared for the next texts.
void ClearDialog(const Dialog& dialog);
// The window closed, the header and status drawn again (a preview's box
// repaired, the logo and frames where the window lay on them), the pointer
// shown.
void CloseDialog(const Dialog& dialog);

// The block cursor of a dialog's input line (the detail line), blinking
// while the dialog waits for a key: erased 6 BIOS ticks after its last
// change, drawn again 6 ticks later.
struct DialogCursor {
  int x = 0;  // its cell
  bool shown = false;
  uint32_t changedAt = 0;
};
// The cursor drawn at x (an edit moved it); its blink starts again.
void PlaceCursor(DialogCursor& cursor, int x);
// The cursor erased.
void EraseCursor(DialogCursor& cursor);
// Waits until a key is there, the cursor blinking meanwhile; each wait
// names the next change as its deadline, so nothing polls.
void WaitForKeyBlinking(DialogCursor& cursor);
// An error the user must see: a dialog with the heading and the detail
// line after the error beep, closed when a key or a click comes (Alt+X
// ends the program).
void ShowDialogError(std::string_view heading, std::string_view detail);

}  // namespace viewer
