// The fast preview of the directory screen: a reduced picture of the marked
// image decoded step by step in the loop's idle passes, giving way to every
// key, button and pointer move.
#pragma once

namespace viewer {

// One step of the preview (the loop calls it once a pass while PREVIEW is on).
void PreviewStep();
// Ends a preview in progress. repair 0: the box stays (the screen is left or
// an option changes); 1: the box is closed (the list is redrawn anyway); 2:
// the box is closed and what it covered drawn again.
void CancelPreview(int repair);
// "!".
void TogglePreview();
// A preview has steps left: the loop runs on instead of waiting for input.
bool PreviewPending();
// previewState: 0 idle, 1-5 steps under way, 6 finished, -1 nothing to show.
int PreviewState();

}  // namespace viewer
