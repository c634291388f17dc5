// How the directory screen looks: frames and bars, the logo, the header with
// the status panel, the path line, the list columns and the marker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/version.h"
#include "viewer/ui/dir_list.h"

namespace viewer {

struct LayoutState {
  int markerX = 0, markerY = 0;       // where the marker was drawn last (x = 0: none)
  int16_t mouseX = 320, mouseY = 240; // pointer position kept while the screen is left
  bool barErased = false;             // the bar at x = 318 gave way to the description column
};
extern LayoutState layout;

inline constexpr std::string_view kProgramTitle = platform::kProductName;
inline constexpr std::string_view kVersionText = platform::kProductVersion;

// EnterUiMode, the mouse set up, frames, logo, header and status panel;
// the window's title names the product alone again.
void DrawWholeScreen();
// The frame, the bar under the header and the column bars.
void DrawFrames();
// Title, hint, status labels, processor line, status values and path.
void DrawHeader();
// The mode and memory line and the four on/off values.
void DrawStatus();
// The current directory line.
void DrawPath();
// The list area cleared.
void ClearColumns();
// The first rows (30 for all) of every column of the current page.
void DrawPage(int rows);
// One entry at (x, y); barColour -1 leaves the background as it is.
void DrawEntry(const DirEntry& entry, int x, int y, uint8_t nameColour, uint8_t infoColour, int barColour);
// The entry under the old marker drawn normally, the current one with the marker.
void DrawMarker();
// FOLLOW_MOUSE: a pointer in the list but not over the marked entry goes
// into the marker's row, and into its column when the row alone does not
// reach it.
void PointerToMarker();
// With the mouse in use: the pointer's position now becomes the one
// DrawWholeScreen puts it back at.
void RememberPointer();

// The texts of the header and the list.
// A file size in the 7 characters of the size field: bytes below 10,000,000,
// then whole KB ("nnnnnnK") below 1,000,000 KB, then whole MB ("nnnnnM").
std::string SizeField(int32_t size);
// "CPU: 386", "CPU: P5".
std::string ProcessorText();
// The mode of defaultModeIndex, as "640\x02" "480, 256 colors <grey>".
std::string ModeLineText();
// The free memory right-aligned to end at x = 568, giving way to a mode line
// that ends at modeLineEnd: without its label when the whole line would come
// closer than 8 pixels.
std::string MemoryLineText(int modeLineEnd);

}  // namespace viewer
