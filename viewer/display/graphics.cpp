// Switching a mode: the driver leaves the old mode (bank 0 first), the BIOS
// sets the new one, the option letters H and M add their steps, the driver
// enters the mode and may correct the line length, the mode information
// settles the truecolor pixel size, and bank 0 is selected again. Selecting
// the mode already on screen only clears it, unless its line asks for R.
#include "viewer/display/graphics.h"

#include <algorithm>

#include "common/mouse.h"
#include "platform/console.h"
#include "platform/input/keyboard.h"
#include "platform/ports.h"
#include "platform/processor.h"
#include "platform/program.h"
#include "platform/video/text_screen.h"
#include "platform/video/video_bios.h"
#include "viewer/decoders/image_info.h"
#include "viewer/display/image_store.h"
#include "viewer/output/output_codes.h"
#include "viewer/startup/driver_file.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"

namespace viewer {

// SelectModeFor and SetVideoMode fill this state and the clearing, row writer and exit routines
// read it, so a mode has to be selected before rows are drawn. A cellHeight other than 0 means
// images go into the text window of a mode that is already set.
GraphicsState graphics;
// Both hooks are optional: fitImage and loadPalette are tested before they are called.
GraphicsHooks graphicsHooks;

namespace {

// The index must lie between 0 and lastModeIndex; nothing is checked here.
const VideoMode& ModeAt(int index) { return videoConfiguration.videoModeTable[static_cast<size_t>(index)]; }

// The BIOS value is one less than the row count, so 49 gives 50 rows. Results outside 25 to 96
// count as 25: a BIOS value of 0 would give 1 row and is replaced.
uint8_t TextRowsNow() {
  const int rows = platform::video::BiosRowsMinusOne() + 1;
  return static_cast<uint8_t>(rows < 25 || rows > 96 ? 25 : rows);
}

void CallBios(uint16_t ax, uint16_t bx) {
  platform::video::Registers r;
  r.ax = ax;
  r.bx = bx;
  platform::video::Int10(r);
}

// The extended CRT controller sequence of option M.
void ProgramExtendedCrtc() {
  platform::OutByte(0x3BF, 3);
  // Bit 0 of the VGA miscellaneous output register tells whether the adapter sits at the colour or
  // the monochrome port addresses, and the mode control port follows from it.
  const uint16_t modeControl = (platform::InByte(0x3CC) & 1) ? 0x3D8 : 0x3B8;
  platform::OutByte(modeControl, 0xA0);
  platform::OutByte(0x3D4, 0x13);
  platform::OutByte(0x3D5, 0);
  platform::OutByte(0x3D4, 0x3F);
  // Read first, so that setting bit 7 keeps the other bits of this register.
  const uint8_t old = platform::InByte(0x3D5);
  platform::OutByte(0x3D5, static_cast<uint8_t>(old | 0x80));
  platform::OutByte(modeControl, 0x29);
  platform::OutByte(0x3BF, 1);
}

// Runs from the exit chain or directly from LeaveGraphics. With run.keepScreen the picture stays
// on screen, but the store is released all the same.
void GraphicsExitProcedure() {
  if (options.USE_MOUSE && common::MousePresent()) common::MouseSpeed(8, 16);
  if (!run.keepScreen) RestoreTextMode();
  ReleaseStore();
  // The Ctrl-Break key goes back to recording nothing for the viewer.
  platform::input::TakeBreakPressed();
}

// Removing the procedure before adding it keeps a single registration when ResumeGraphics comes
// here again.
void InstallExitAndBreakHandlers() {
  platform::RemoveExitProcedure(GraphicsExitProcedure);
  platform::AddExitProcedure(GraphicsExitProcedure);
  // Ctrl-Break only records the key on this machine, so it never aborts the
  // viewer; the record is cleared when the handler is installed.
  platform::input::TakeBreakPressed();
}

// Bit n of the mask permits colour class n: a mask of 0x0C lets classes 2 and 3 through. Classes
// from 8 up have no bit and are refused.
bool AllowedClass(uint8_t mask, uint8_t colourClass) { return colourClass < 8 && (mask >> colourClass & 1) != 0; }

}  // namespace

// The table is indexed by colour class 0 to 6, and higher classes fall back to 16 greys.
// ModeForImage refines the result afterwards, for instance from 16 greys to 16 colours.
uint8_t OutputClassOf(uint8_t colourClass) {
  static constexpr uint8_t kClasses[] = {kOutputGrey16, kOutputGrey16, kOutputGrey256, kOutput256,
                                         kOutputHicolor, kOutputHicolor, kOutputTruecolor};
  return colourClass < sizeof kClasses ? kClasses[colourClass] : kOutputGrey16;
}

void InitGraphics() {
  graphics = GraphicsState{};
  const int generation = platform::ProcessorGeneration();
  if (generation < 3) {
    platform::ConsoleWriteLine("This program needs a 386SX/386DX processor or better.");
    platform::Halt(kExitProcessor);
  }
  graphics.cpuGeneration = static_cast<char>('0' + std::min(generation, 9));
  // Failed memory requests yield no block on this machine; every caller tests.
  graphics.savedTextMode = platform::video::BiosGetMode();
  // The text mode and its rows are saved before the exit procedure is installed, because that
  // procedure restores exactly these values.
  graphics.savedTextRows = TextRowsNow();
  InstallExitAndBreakHandlers();
  ReserveStore();
}

// Picks the start-up mode within the wanted colour class: the exact height first, then the lowest
// height above it, then the tallest mode. With heights 400, 600 and 768, a wanted 480 gives 600
// and a wanted 1024 gives 768. If no class down to 1 has a mode, index 0 stays.
void InitialMode() {
  const int last = videoConfiguration.lastModeIndex;
  int wantedClass = options.DEFAULT_MODE_COLORS;
  const int wantedHeight = options.DEFAULT_MODE_HEIGHT;
  int chosen = 0;
  while (wantedClass > 0) {
    int exact = -1, above = -1, largest = -1;
    for (int i = 0; i <= last; ++i) {
      const VideoMode& mode = ModeAt(i);
      if (mode.colourClass != wantedClass) continue;
      if (mode.height == wantedHeight && exact < 0) exact = i;
      if (mode.height > wantedHeight && (above < 0 || mode.height < ModeAt(above).height)) above = i;
      if (largest < 0 || mode.height > ModeAt(largest).height) largest = i;
    }
    if (largest >= 0) {
      chosen = exact >= 0 ? exact : above >= 0 ? above : largest;
      break;
    }
    // A class without modes: the next lower one (256 greys fall to 16 colours).
    wantedClass = wantedClass >= 3 ? wantedClass - 1 : wantedClass == 2 ? 1 : 0;
  }
  run.defaultModeIndex = static_cast<int16_t>(chosen);
  run.currentModeIndex = static_cast<uint16_t>(chosen);
}

// Finds the smallest mode of the highest permitted class that covers the image. For a 640x480
// image and one class with 320x200, 640x480 and 800x600 in table order, the first is taken
// provisionally, the second because it covers, and the third is refused as larger.
void AutoMode(uint16_t width, uint16_t height, uint8_t classMask) {
  uint16_t bestWidth = 0, bestHeight = 0;
  uint8_t bestClass = 0;
  int bestIndex = 0;
  for (int i = 0; i <= videoConfiguration.lastModeIndex; ++i) {
    const VideoMode& mode = ModeAt(i);
    if (!AllowedClass(classMask, mode.colourClass)) continue;
    const bool covers = width <= mode.width && height <= mode.height;
    const bool bestCovers = width <= bestWidth && height <= bestHeight;
    bool take;
    // Until a covering mode is found, a mode that covers wins whatever its class; others must be
    // no worse than the best so far in class, width and height.
    if (!bestCovers) {
      take = covers ||
             (mode.colourClass >= bestClass && mode.width >= bestWidth && mode.height >= bestHeight);
    } else {
      take = covers && (mode.colourClass > bestClass ||
                        (mode.colourClass == bestClass && mode.width <= bestWidth && mode.height <= bestHeight));
    }
    if (take) {
      bestWidth = mode.width;
      bestHeight = mode.height;
      bestClass = mode.colourClass;
      bestIndex = i;
    }
  }
  // A best height of 0 means that no mode was taken, so the default mode is used, with a negative
  // default index raised to 0.
  run.currentModeIndex =
      bestHeight == 0 ? static_cast<uint16_t>(std::max<int16_t>(run.defaultModeIndex, 0)) : static_cast<uint16_t>(bestIndex);
}

// Replaces modeIndex by a mode of class 2 or 3 and returns its output class. The same size wins at
// once; otherwise a mode at least as large in both directions is sought, then the tallest one,
// then index 0.
uint8_t Nearest256Mode(uint16_t& modeIndex) {
  const VideoMode& current = ModeAt(modeIndex);
  int candidate = -1, largest = -1;
  uint16_t candidateWidth = 65535, candidateHeight = 65535;
  for (int i = 0; i <= videoConfiguration.lastModeIndex; ++i) {
    const VideoMode& mode = ModeAt(i);
    if (mode.colourClass != 2 && mode.colourClass != 3) continue;
    if (mode.height == current.height && mode.width == current.width) {
      candidate = i;
      largest = -1;
      break;
    }
    // A later candidate must be smaller in both directions: from 640x480, a 1024x768 candidate
    // gives way to 800x600, but not to 1024x600.
    if (mode.height >= current.height && mode.width >= current.width && mode.height < candidateHeight &&
        mode.width < candidateWidth) {
      candidate = i;
      candidateWidth = mode.width;
      candidateHeight = mode.height;
    }
    if (largest < 0 || mode.height >= ModeAt(largest).height) largest = i;
  }
  const int chosen = candidate >= 0 ? candidate : largest >= 0 ? largest : 0;
  modeIndex = static_cast<uint16_t>(chosen);
  return OutputClassOf(ModeAt(chosen).colourClass);
}

// Settles the mode index, the output mode and the fitting for the current image. It has to run
// before SelectMode switches, since InstallRowWriters chooses by imageInfo.outputMode.
void ModeForImage(Fitting fitting) {
  const bool grey = imageInfo.isGrey || options.FORCE_GREY;
  if (options.AUTO_MODE) {
    uint8_t mask;
    if (grey)
      mask = options.AUTO_MODE_GREY;
    else if (imageInfo.colourCode >= kColourTruecolor24)
      mask = options.AUTO_MODE_TRUECOLOR;
    else if (imageInfo.colourCode <= 16)
      mask = options.AUTO_MODE_16COLOR;
    else if (imageInfo.colourCode <= 256)
      mask = options.AUTO_MODE_256COLOR;
    else
      mask = options.AUTO_MODE_HICOLOR;
    AutoMode(imageInfo.width, imageInfo.height, mask);
  }
  uint8_t outputMode = OutputClassOf(ModeAt(run.currentModeIndex).colourClass);
  // Palette images and forced grey output do not use direct colour modes, so the index moves to a
  // 256-colour or 256-grey mode.
  if (outputMode >= kOutputHicolor && (imageInfo.colourCode <= 256 || options.FORCE_GREY))
    outputMode = Nearest256Mode(run.currentModeIndex);
  if (options.FORCE_GREY)
    outputMode = outputMode == kOutputGrey16 ? kOutput16Grey : kOutputGrey256;
  else if (outputMode == kOutputGrey16)
    outputMode = kOutput16Colour;
  else if (outputMode == kOutput256 && options.HIQUALITY_256_COLORS)
    outputMode = kOutputHq256;
  imageInfo.outputMode = outputMode;
  // Looked up again because Nearest256Mode may have changed the index.
  const VideoMode& mode = ModeAt(run.currentModeIndex);
  graphics.hicolor15 = mode.colourClass == kClass32K;
  if (fitting == Fitting::kWhenNeeded && graphicsHooks.fitImage && ImageMustFit(mode)) {
    const TextWindow& w = run.textWindow;
    if (graphics.cellHeight != 0) {
      // The window is measured in character cells 8 pixels wide, both ends included: columns 0 to
      // 79 give 640 pixels.
      graphicsHooks.fitImage(static_cast<uint16_t>((w.right - w.left + 1) * 8),
                             static_cast<uint16_t>((w.bottom - w.top + 1) * graphics.cellHeight));
    } else {
      graphicsHooks.fitImage(mode.width, mode.height);
    }
  }
}

// In a text window fitting does not depend on the image size, so small images are fitted too.
bool ImageMustFit(const VideoMode& mode) {
  return options.FIT_TO_SCREEN &&
         (graphics.cellHeight != 0 || imageInfo.width > mode.width || imageInfo.height > mode.height);
}

void SelectMode(uint16_t modeIndex, bool switchNow) {
  SelectModeFor(modeIndex, switchNow, imageInfo.width, imageInfo.height);
}

// Without modes nothing changes, and an index past the table selects mode 0. With switchNow false
// the mode and the image position are computed but the hardware is left alone.
void SelectModeFor(uint16_t modeIndex, bool switchNow, uint16_t width, uint16_t height) {
  if (videoConfiguration.lastModeIndex < 0) return;
  if (modeIndex > videoConfiguration.lastModeIndex) modeIndex = 0;
  graphics.currentMode = ModeAt(modeIndex);
  if (switchNow) SetVideoMode();
  graphics.screenWidth = graphics.currentMode.width;
  graphics.screenHeight = graphics.currentMode.height;
  const int imageWidth = width, imageHeight = height;
  graphics.visibleWidth = static_cast<uint16_t>(std::min<int>(imageWidth, graphics.screenWidth));
  if (graphics.cellHeight != 0) {
    // Centred in the text window; the halving rounds down, also when the
    // image is larger than the window.
    const TextWindow& w = run.textWindow;
    const int cell = graphics.cellHeight;
    // A window from column 10 to 29 is 160 pixels wide. An image 201 wide gives -41, halved to
    // -21, so it starts at 80 - 21 = 59.
    graphics.imageLeft = static_cast<int16_t>(w.left * 8 + (((w.right - w.left + 1) * 8 - imageWidth) >> 1));
    graphics.imageTop = static_cast<int16_t>(w.top * cell + (((w.bottom - w.top + 1) * cell - imageHeight) >> 1));
  } else {
    // On the full screen an image that is too large starts at 0 rather than at a negative
    // position.
    graphics.imageLeft =
        static_cast<int16_t>(imageWidth < graphics.screenWidth ? (graphics.screenWidth - imageWidth) >> 1 : 0);
    graphics.imageTop =
        static_cast<int16_t>(imageHeight < graphics.screenHeight ? (graphics.screenHeight - imageHeight) >> 1 : 0);
  }
}

void SetVideoMode() {
  if (graphics.cellHeight != 0) return;  // images are drawn in the text window's mode
  // This is the copy made by SelectModeFor, so the line length and flags set below do not alter
  // the mode table.
  VideoMode& mode = graphics.currentMode;
  const BiosMode wanted{mode.biosAx, mode.biosBx};
  if (wanted == run.activeBiosMode && (mode.modeFlags & kFlagReset) == 0) {
    ClearScreen();
  } else {
    if (graphics.graphicsModeActive) {
      SwitchBank(0);
      // The driver is given the old mode's numbers, which is why activeBiosMode is replaced only
      // after this call.
      driver.leaveMode(run.activeBiosMode.ax, run.activeBiosMode.bx);
    }
    CallBios(mode.biosAx, mode.biosBx);
    if (mode.modeFlags & kFlagH) CallBios(0x10F2, 2);
    run.activeBiosMode = wanted;
    if (mode.modeFlags & kFlagM) ProgramExtendedCrtc();
    mode.lineBytes = driver.enterMode(mode.biosAx, mode.biosBx, mode.lineBytes);
    if (driver.modeInfo) {
      uint8_t* info = driver.modeInfoBlock;
      // Filled in beforehand so that a byte the driver leaves untouched matches neither the 8 nor
      // the 24 tested below.
      info[0x19] = 0xFF;
      info[0x25] = 0xFF;
      driver.modeInfo(mode.biosAx, mode.biosBx, info);
      // Pixel size flags already present in the mode's entry take precedence over the driver's
      // information.
      if (mode.colourClass == 6 && (mode.modeFlags & (kFlag3Bytes | kFlag4Bytes)) == 0) {
        if (info[0x25] == 8)
          mode.modeFlags |= kFlag4Bytes;
        else if (info[0x19] == 24)
          mode.modeFlags |= kFlag3Bytes;
      }
    }
    SwitchBank(0);
    graphics.graphicsModeActive = true;
    // Without either flag the line length decides: at 640 pixels, 2560 bytes or more mean four
    // bytes per pixel, while 1920 or 2048 mean three.
    if (mode.colourClass == 6) {
      if (mode.modeFlags & kFlag3Bytes)
        graphics.fourBytePixels = false;
      else if (mode.modeFlags & kFlag4Bytes)
        graphics.fourBytePixels = true;
      else
        graphics.fourBytePixels = 4u * mode.width <= mode.lineBytes;
    }
    // Must follow the pixel size decision, because the truecolor writers and ClearScreen depend on
    // fourBytePixels.
    InstallRowWriters();
    if (mode.modeFlags & kFlagClear) ClearScreen();
  }
  if (graphicsHooks.loadPalette) graphicsHooks.loadPalette();
}

// The choice follows the image's output mode, whereas ClearScreen goes by the colour class of the
// mode itself.
void InstallRowWriters() {
  switch (imageInfo.outputMode) {
    case 1:
    case 7:
    case 8:
      graphics.writeRow = WriteRow4;
      graphics.clearRow = ClearRow4;
      break;
    case 4:
      graphics.writeRow = WriteRow16;
      graphics.clearRow = ClearRow16;
      break;
    case 5:
      graphics.writeRow = graphics.fourBytePixels ? WriteRow32 : WriteRow24;
      graphics.clearRow = graphics.fourBytePixels ? ClearRow32 : ClearRow24;
      break;
    default:  // 2, 3, 9 and 11
      graphics.writeRow = WriteRow8;
      graphics.clearRow = ClearRow8;
      break;
  }
}

void ClearScreen() {
  // The size of the mode being set: SelectMode copies it to screenWidth and
  // screenHeight only after the switch.
  const VideoMode& mode = graphics.currentMode;
  RowClearer clear = nullptr;
  switch (mode.colourClass) {
    case 0:
    case 1:
      ClearScreen4(mode.height);
      return;
    case 2:
    case 3:
      clear = ClearRow8;
      break;
    case 4:
    case 5:
      clear = ClearRow16;
      break;
    case 6:
      clear = graphics.fourBytePixels ? ClearRow32 : ClearRow24;
      break;
    // An unknown colour class has no row clearer, so the screen is left as it is.
    default:
      return;
  }
  for (uint16_t y = 0; y < mode.height; ++y) clear(0, y, mode.width);
}

void RestoreTextMode() {
  if (platform::video::BiosGetMode() != graphics.savedTextMode) platform::video::BiosSetMode(graphics.savedTextMode);
  // The rows are read anew, since setting the mode above can change them. The BIOS call loads the
  // 8x8 ROM font, which gives more text rows.
  if (TextRowsNow() != graphics.savedTextRows) CallBios(0x1112, 0);
}

void LeaveGraphicsMode() {
  if (graphics.graphicsModeActive) {
    SwitchBank(0);
    driver.leaveMode(run.activeBiosMode.ax, run.activeBiosMode.bx);
    graphics.graphicsModeActive = false;
  }
  RestoreTextMode();
  // Forgetting the active mode makes the next SetVideoMode perform a full switch instead of merely
  // clearing the screen.
  run.activeBiosMode = BiosMode{0, 0};
}

// The procedure is taken off the exit chain before the direct call, so it does not run a second
// time when the program ends.
void LeaveGraphics() {
  platform::RemoveExitProcedure(GraphicsExitProcedure);
  GraphicsExitProcedure();
}

// The counterpart of LeaveGraphics: the handlers and the store come back, while the text mode
// saved by InitGraphics remains the one to restore.
void ResumeGraphics() {
  InstallExitAndBreakHandlers();
  ReserveStore();
}

}  // namespace viewer
