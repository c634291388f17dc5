// The PNG decoder: the chain handler, its begin routine, row loop and end
// hook. IDAT data pass through the inflater; rows are unfiltered, converted
// to the layout of imageInfo and handed to the output stage; Adam7 images are
// put together pass by pass through a temporary file.
#pragma once

namespace viewer {

// Puts the handler at the head of the format chain (the last decoder to
// register, so the first probed); clears the decoder's buffer pointers.
void PngRegister();
// The probe: signature, header, the chunks before the first IDAT and the
// zlib header; fills imageInfo and installs BeginPng.
bool PngProbe();
bool BeginPng();
void RunPng();
// The end hook: frees the previous row and the inflater's window.
void FreePngBuffers();

}  // namespace viewer
