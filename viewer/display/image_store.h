// The image store: every converted row of an image is kept in extended and
// expanded memory, reserved once at start-up, and the screen is a window
// onto it. Rows 0 .. xmsRows-1 live in the XMS block, rows xmsRows ..
// storedRows-1 in the EMS pages (one linear range), later rows are dropped.
// Every transfer passes through windowRow in conventional memory.
#pragma once

#include <cstdint>

namespace viewer {

struct ImageStore {
  uint16_t storeXmsKb = 0;  // 0: none
  uint16_t storeXmsHandle = 0;
  uint16_t storeEmsKb = 0;  // 16 per page; 0: none
  uint16_t storeEmsHandle = 0;
};
extern ImageStore imageStore;

struct ImageWindow {
  uint16_t storedWidth = 0, storedHeight = 0;
  uint16_t pixelBytes = 1;
  uint16_t viewWidth = 0, viewHeight = 0;
  int16_t viewLeft = 0, viewTop = 0;
  uint16_t visibleCols = 0, visibleRows = 0;
  uint16_t visibleRowBytes = 0;
  uint16_t storeRowBytes = 0;
  uint16_t xmsRows = 0, storedRows = 0;
  uint8_t* windowRow = nullptr;  // from the conventional arena
  uint16_t panX = 0, panY = 0;
  uint16_t maxPanX = 0, maxPanY = 0;
  uint16_t panStepX = 1, panStepY = 1;
  bool redrawPending = false;
  bool redrawResume = false;
  int32_t redrawScreenRow = 0;
  uint16_t redrawStoreRow = 0;
  bool crossHairMode = false;
  int16_t crossX = 0, crossY = 0;
  int16_t crossShownX = -1, crossShownY = 0;
  uint8_t blinkPhase = 0;  // 0 or 4
  uint16_t slideshowDeadline = 0;  // 0: not started
};
extern ImageWindow imageWindow;

// Reserves all the extended memory there is and up to 4095 pages of
// expanded memory (from version 4.0 on).
void ReserveStore();
void ReleaseStore();

void OpenImageWindow(uint16_t storedWidth, uint16_t storedHeight, uint16_t pixelBytes, uint16_t viewWidth,
                     uint16_t viewHeight, int16_t viewLeft, int16_t viewTop);
// The pan steps from PAN_STEP_X/Y: pixels when positive, else a percentage.
uint16_t PanStep(int16_t option, uint16_t viewSize);
// Mouse range and position for panning (a mouse position div 8 is the pan).
void SetPanMouse();
void StoreRow(uint16_t row, const uint8_t* source);
// Fetches count bytes of a stored row from byte offset into windowRow;
// false (windowRow unchanged) when the row is not stored.
bool FetchRow(uint16_t row, uint32_t byteOffset, uint16_t count);
void Redraw();
void ContinueRedraw();
void RefreshScreen();
void ResizeWindow(uint16_t viewWidth, uint16_t viewHeight, int16_t viewLeft, int16_t viewTop);
void DrawMagnifier();
void EnterCrossHair();
void CrossHairTick();
// Moves the shown cross-hair to (crossX, crossY), repairing the old spot.
void ShowCrossHair();
void FreeWindowRow();

}  // namespace viewer
