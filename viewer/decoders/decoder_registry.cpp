#include "viewer/decoders/decoder_registry.h"

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/png.h"
#include "viewer/jpeg/jpeg_chain.h"

namespace viewer {

void RegisterJpegDecoder() { JpegRegister(); }

void RegisterOtherDecoders() {
  // The other formats register here as they are built.
  // The inflater has no start-up of its own; PNG registers last, so it is probed first.
  PngRegister();
}

void RegisterDecoders() {
  InitFormatChain();
  RegisterJpegDecoder();
  RegisterOtherDecoders();
}

}  // namespace viewer
