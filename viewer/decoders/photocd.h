// The PhotoCD decoder: the uncompressed luma-chroma images of an image pack
// (Base 768x512, Base/4 384x256, Base/16 192x128), converted to truecolor, or
// the luma alone as a grey preview.
#pragma once

namespace viewer {

// Puts the handler into the format chain (after PNM, before PNG).
void PcdRegister();
// The probe: the signature at 2048; a 768x512 image, grey in the preview
// modes (0 and 6), truecolor in every other mode. Installs BeginPcd.
bool PcdProbe();
// The begin routine: picks the stored image by the width to be shown.
bool BeginPcd();

}  // namespace viewer
