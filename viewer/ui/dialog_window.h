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
// The left edge of a dialog that wide.
int DialogLeft(int width);
// The pointer hidden and the window opened.
Dialog OpenDialog(int width);
// The window closed, the header and status drawn again (a preview's box
// repaired), the pointer shown.
void CloseDialog(const Dialog& dialog);
// An error the user must see: a dialog with the heading and the detail
// line after the error beep, closed when a key or a click comes (Alt+X
// ends the program).
void ShowDialogError(std::string_view heading, std::string_view detail);

}  // namespace viewer
