// The GIF decoder's handler in the format chain: GIF87a and GIF89a files,
// the first image of the file, interlaced or not, decoded row by row through
// the output stage.
#pragma once

namespace viewer {

// Puts the handler at the head of the format chain (module start-up).
void GifRegister();
// The probe: reads the header, the colour tables and the first image's
// descriptor, fills imageInfo and leaves the file at the first data sub-block.
bool GifProbe();
// The begin routine: the output stage, the run routine, the row-placed
// previews of interlaced images and the format label.
bool BeginGif();
// The run routine that replaces the output stage's: the row numbering of
// interlaced images, then the row loop.
void RunGif();
// The row loop: the LZW data of the image into the output stage's rows.
void DecodeGifLzw();

}  // namespace viewer
