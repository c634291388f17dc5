// The file-information column. IdentifyEntries runs whenever a directory is
// read with the column on: it takes the descriptions and the facts cached in
// DESCRIPT.ION, probes only the files with no valid facts (the JPEG header
// pass, then the format chain's probes: headers only, nothing decoded), and
// writes what it found back, so a folder is probed once while its files keep
// their dates. The tag bit of infoBits is the user's: identification sets
// only bits 0-6.
#include "viewer/ui/file_info.h"

#include <cstring>

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_drawing.h"
#include "viewer/display/ui_prims.h"
#include "viewer/jpeg/jpeg_chain.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/descriptions.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/preview.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

constexpr uint8_t kDetailBits = 0x7F;  // infoBits without the tag bit
constexpr uint8_t kProbeMode = 5;      // plain probing (truecolor)
constexpr int kOneColumn = kRowsPerColumn;

FileInformation InformationOf(const DirEntry& entry) {
  FileInformation info;
  info.format = entry.kind;
  info.width = entry.width;
  info.height = entry.height;
  info.colours = entry.colours;
  info.detail = static_cast<uint8_t>(entry.infoBits & kDetailBits);
  return info;
}

void SetDetail(DirEntry& entry, uint8_t detail) {
  entry.infoBits = static_cast<uint8_t>((entry.infoBits & kEntryTagged) | (detail & kDetailBits));
}

// The JPEG header pass over the open imageFile, lent to the decoder (one
// open a file); a stream found behind leading data counts only when no
// other format of the chain claims the file.
bool IdentifyAsJpeg(DirEntry& entry, const std::string& path) {
  jpeg.jpegFile = imageInput.imageFile;
  jpeg.ownFile = false;
  jpeg.jpegFileSize = imageInfo.fileSize;
  JpegScanHeaders();
  const bool found = jpeg.jpegError == kJpegOk && JpegStreamIsTheFile(path);
  JpegClose();
  if (!found) return false;
  entry.kind = jpeg.jpegComponents == 1 ? 1 : 129;
  entry.width = jpeg.jpegWidth;
  entry.height = jpeg.jpegHeight;
  entry.colours = 0;
  SetDetail(entry, 0);
  return true;
}

bool IdentifyThroughChain(DirEntry& entry, const std::string& path) {
  // The rule for a stream behind data probes the chain with a file of its own.
  const bool open = imageInput.fileOpen ? SeekImageFile(0) : OpenImageFile(path);
  imageInfo.outputMode = kProbeMode;
  if (!open || !formatChain()) return false;
  const FileInformation info = FileInformationFromImage();
  entry.kind = info.format;
  entry.width = info.width;
  entry.height = info.height;
  entry.colours = info.colours;
  SetDetail(entry, info.detail);
  return true;
}

// kind 255 unless a probe recognises the file; true for an image.
bool Identify(DirEntry& entry) {
  entry.kind = kKindNotImage;
  imageInfo.outputMode = kProbeMode;
  const std::string path = currentDir + entry.name;
  bool found = OpenImageFile(path);
  found = found && (IdentifyAsJpeg(entry, path) || IdentifyThroughChain(entry, path));
  CloseImageFile();
  return found;
}

// The page's slot of the entry at index, or false when it is not shown.
bool PlaceOnPage(int index, int& x, int& y) {
  const ListState& s = listState;
  const int first = s.page * s.perPage;
  if (index < first || index >= first + s.perPage) return false;
  const int row = index - first;
  x = (row / kRowsPerColumn) * 318 + 4;
  y = (row % kRowsPerColumn) * 12 + 114;
  return true;
}

// The description column appeared or went: the bar between the two columns
// drawn again, or erased with the frame lines it crossed put back.
void ColumnBarFor(bool shown) {
  if (layout.barErased == shown) return;
  layout.barErased = shown;
  if (options.USE_MOUSE) PointerHide();
  if (!shown) {
    DrawVBar(318, 108, 479, 16);
  } else {
    uiPrims.fillBox(318, 112, 4, 364, 0);
    uiPrims.hLine(318, 111, 4, RampColour(16, 6));
    uiPrims.hLine(318, 476, 4, RampColour(16, 12));
  }
  uiPrims.finishDrawing();
  if (options.USE_MOUSE) PointerShow();
}

// A line for every listed file the descriptions file has none for.
void AppendMissingLines() {
  bool missing = false;
  for (const DirEntry* e = listState.dirList; e && !missing; e = e->next)
    missing = e->kind != kKindDirectory && (e->descState & kDescHasLine) == 0;
  if (!missing || !OpenForAppend()) return;
  for (DirEntry* e = listState.dirList; e; e = e->next) {
    if (e->kind == kKindDirectory || (e->descState & kDescHasLine) != 0) continue;
    e->descState |= kDescFactsKnown;
    // Only a line really written counts as there: an edit later rewrites
    // the line it believes to exist.
    if (AppendLine(e->name, "", OwnDataOf(*e)) == 0) e->descState |= kDescHasLine;
  }
  (void)CloseAppend();
}

}  // namespace

void UseOneColumnLayout() {
  ListState& s = listState;
  if (s.perPage == kOneColumn) return;
  // The marker keeps its entry: the page becomes page * 2 + column, the
  // row the row within the column.
  s.perPage = kOneColumn;
  RecomputePosition();
}

void IdentifyEntries() {
  ListState& s = listState;
  CancelPreview(1);
  ClearColumns();

  // Whether descriptions were shown is what the screen shows: a directory
  // read forgets it with the list.
  s.descShown = false;
  const bool haveFile = DescriptionsExist(currentDir);
  if (haveFile) (void)PassDescriptions(false, TakeDescription);
  ColumnBarFor(s.descShown);
  if (s.descShown) UseOneColumnLayout();
  DrawPage(kRowsPerColumn);

  int identified = 0;
  bool anImage = false;
  int index = 0;
  for (DirEntry* e = s.dirList; e; e = e->next, ++index) {
    if (e->kind != kKindUnidentified || (e->descState & kDescFactsKnown) != 0) continue;
    anImage = Identify(*e) || anImage;
    ++identified;
    int x = 0, y = 0;
    if (PlaceOnPage(index, x, y)) {
      if (options.USE_MOUSE) PointerHide();
      DrawEntry(*e, x, y, uiColours.listName, uiColours.listInfo, -1);
      if (options.USE_MOUSE) PointerShow();
    }
  }
  uiPrims.finishDrawing();

  if (identified > 0 && (haveFile || (options.CREATE_DESCRIPTIONS && anImage))) {
    if (haveFile) (void)PassDescriptions(true, RefreshFacts);
    AppendMissingLines();
  }

  s.infoComplete = true;
  DrawMarker();
  s.listChanged = false;
}

void ToggleFileInfo() {
  ListState& s = listState;
  if (options.PREVIEW) CancelPreview(0);
  options.FILE_INFO = !options.FILE_INFO;
  // With the description column the page stays one column, as the
  // identification left it.
  s.perPage = !options.FILE_INFO ? 120 : (s.infoComplete && s.descShown ? kOneColumn : 60);
  s.currentIndex = 0;
  RecomputePosition();
  uiPrims.finishDrawing();
  RememberPointer();
  DrawWholeScreen();
  if (options.USE_MOUSE && options.FOLLOW_MOUSE) PointerToMarker();
  if (!options.FILE_INFO || s.infoComplete) {
    DrawPage(kRowsPerColumn);
    DrawMarker();
  } else {
    IdentifyEntries();
    // The page was drawn before the facts were all known: now in the long
    // form. (A directory read draws its page after the identification.)
    ClearColumns();
    DrawPage(kRowsPerColumn);
    DrawMarker();
  }
  s.listChanged = false;
  s.markerMoved = false;
}

std::string FormatLabel(const DirEntry& entry) { return FormatInformationText(InformationOf(entry)); }

std::string DimensionsText(const DirEntry& entry) {
  const FileInformation info = InformationOf(entry);
  return FileInformationText(info).substr(FormatInformationText(info).size());
}


}  // namespace viewer
