// The pieces of the image view that the key loops share: the view keys, mouse
// panning, the slideshow timer, and the display callbacks while an image loads.
#pragma once

#include <cstdint>

namespace viewer {

// Steps of the view keys that the user interface installs (the help page,
// zooming and the description line); each defaults to doing nothing.
using ViewStep = void (*)();
struct ViewHooks {
  ViewStep showViewHelp = nullptr;     // F1, ?; the screen is refreshed after it
  ViewStep zoomOut = nullptr;          // +: the next larger video mode
  ViewStep zoomIn = nullptr;           // -: the next smaller video mode
  ViewStep showDescription = nullptr;  // I
};
extern ViewHooks viewHooks;

// A key of the image view (letters upper-cased, extended keys as 100h + scan code).
void ViewKey(uint16_t key);
void MousePan();
// Makes an N arrive once slideshowDelay seconds have passed.
void SlideshowTick();
void ResetSlideshow();
void FreeWindowRow();

// The display callbacks of the output stage while an image loads; StartShowRows
// sets the screen row to imageTop and the row counter to 0.
void StartShowRows();
bool ShowRowsInOrder(uint16_t lastIndex);
bool ShowRowsByNumber(uint16_t lastIndex);
// Rows that arrived so far, and whether a key stopped loading.
uint16_t RowsShown();
bool LoadingStopped();
// One decoded row in order, drawn (with VIEW_WHILE_LOADING, inside the
// screen) at the next screen row and stored.
void ShowLoadedRow(const uint8_t* pixels);
// A waiting key or button: Esc (or code 30) stops loading, Alt+X too and sets
// stopRequested, any other is consumed. False when loading stops.
bool PollLoadingKeys();
// After an early stop with rows in order: outlines the rest of the image area
// in a colour (a pixel value of the display).
void OutlineRest(uint32_t colour);

}  // namespace viewer
