// The PNM decoder: bitmaps, grey maps and pixmaps (P1 to P6), in the text and
// the binary forms, with the narrow header of three short lines (two for
// bitmaps) within the first 31 bytes.
#pragma once

#include <cstdint>

namespace viewer {

// Puts the handler into the format chain (after IFF, before PhotoCD).
void PnmRegister();
// The probe: reads the header, fills imageInfo (formatVariant = the PNM
// kind: the magic digit, plus 1 for the binary forms) and installs BeginPnm.
bool PnmProbe();
// The begin routine: the output stage, the row loop of the kind, the label.
bool BeginPnm();

}  // namespace viewer
