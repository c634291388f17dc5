// Viewing walks the directory list itself: the marker moves with the image
// shown, so the screen comes back with the marker on the last image seen.
#include "viewer/ui/view_entries.h"

#include <string>

#include "common/keyboard.h"
#include "viewer/display/image_store.h"
#include "viewer/display/image_view.h"
#include "viewer/display/pointer.h"
#include "viewer/display/ui_prims.h"
#include "viewer/startup/beeps.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/run_state.h"
#include "viewer/ui/dir_layout.h"
#include "viewer/ui/dir_list.h"
#include "viewer/ui/image_map.h"
#include "viewer/ui/prompts.h"
#include "viewer/ui/view_wait.h"

namespace viewer {
namespace {

constexpr uint16_t kEnter = 13, kEscape = 27, kBackspace = 8, kSpace = ' ';

struct ViewingState {
  bool tagOnly = false;  // Shift+Enter: only tagged entries are shown
};
ViewingState viewing;

bool Viewable(const DirEntry& entry, bool tagOnly) {
  if (entry.kind == kKindDirectory || entry.kind == kKindNotImage) return false;
  return !tagOnly || (entry.infoBits & kEntryTagged) != 0;
}

// The first viewable entry from `from` on in one direction (step +1 or -1),
// as index and entry; -1 when there is none.
int FindViewable(DirEntry* from, int index, int step, bool tagOnly) {
  for (DirEntry* entry = from; entry != nullptr; entry = step > 0 ? entry->next.get() : entry->prev.get()) {
    if (Viewable(*entry, tagOnly)) return index;
    index += step;
  }
  return -1;
}

bool MoveToViewable(int step, bool tagOnly) {
  DirEntry* current = listState.current;
  if (current == nullptr) return false;
  DirEntry* first = step > 0 ? current->next.get() : current->prev.get();
  const int index = FindViewable(first, listState.currentIndex + step, step, tagOnly);
  if (index < 0) return false;
  MoveMarkerTo(index);
  return true;
}

enum class Step : uint8_t { kNext, kPrevious, kStop };

// The keys while an entry's image is shown.
Step ViewKeys(const std::string& path) {
  common::FlushKeys();
  for (;;) {
    const uint16_t key = WaitViewInput(ViewWait::kPanning);
    if (run.stopRequested) return Step::kStop;
    if (key == 0) continue;
    if (key >= common::kExtendedKey) {
      ViewKey(key);
    } else if (key == kBackspace || key == 'P') {
      return Step::kPrevious;
    } else if (key == kEnter || key == kSpace || key == 'N') {
      if (key == kSpace) listState.current->infoBits ^= kEntryTagged;
      return Step::kNext;
    } else if (key == kEscape) {
      return Step::kStop;
    } else if (key == 'F') {
      // Another file for a look; the directory position stays.
      std::string name;
      if (AskFileName(name) && !run.ShowImage(name) && !run.ShowImage(path)) return Step::kStop;
    } else {
      ViewKey(key);
    }
  }
}

}  // namespace

bool NextViewable(bool tagOnly) { return MoveToViewable(+1, tagOnly); }
bool PreviousViewable(bool tagOnly) { return MoveToViewable(-1, tagOnly); }
bool NextViewable() { return NextViewable(viewing.tagOnly); }
bool PreviousViewable() { return PreviousViewable(viewing.tagOnly); }

void ViewEntries(bool tagOnly) {
  viewing.tagOnly = tagOnly;
  while (!run.stopRequested && listState.current != nullptr) {
    const std::string path = currentDir + listState.current->name;
    Step step = Step::kStop;
    switch (RunImageMap(path)) {
      case kMapNext:
        step = Step::kNext;
        break;
      case kMapPrevious:
        step = Step::kPrevious;
        break;
      case kMapNone:
        step = run.ShowImage(path) ? ViewKeys(path) : Step::kStop;
        break;
      default:
        break;  // left with Esc, or stopping
    }
    if (run.stopRequested || step == Step::kStop) break;
    if (!(step == Step::kNext ? NextViewable() : PreviousViewable())) break;
  }
}

void ViewFromList(bool tagOnly) {
  ListState& s = listState;
  DirEntry* entry = s.current;
  if (entry == nullptr || s.entryCount == 0) return;
  if (tagOnly) {
    // From the marker forward, else backward; the marker stays when none is tagged.
    const bool found = Viewable(*entry, true) || NextViewable(true) || PreviousViewable(true);
    if (!found) {
      SoundErrorBeep();
      return;
    }
  } else if (!Viewable(*entry, false)) {
    return;  // a file that is no image; folders are entered by the screen
  }
  RememberPointer();
  if (options.USE_MOUSE) PointerHide();
  uiPrims.finishDrawing();
  ViewEntries(tagOnly);
  FreeWindowRow();
  if (run.stopRequested) return;
  DrawWholeScreen();
  if (options.USE_MOUSE && options.FOLLOW_MOUSE) PointerToMarker();
  DrawPage(kRowsPerColumn);
  DrawMarker();
  s.listChanged = s.markerMoved = false;
  uiPrims.finishDrawing();
}

}  // namespace viewer
