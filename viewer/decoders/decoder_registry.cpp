#include "viewer/decoders/decoder_registry.h"

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/photocd.h"
#include "viewer/decoders/pnm.h"
#include "viewer/jpeg/jpeg_chain.h"

namespace viewer {

void RegisterJpegDecoder() { JpegRegister(); }

void RegisterOtherDecoders() {
  // The other formats register here as they are built.
  PnmRegister();
  PcdRegister();
}

void RegisterDecoders() {
  InitFormatChain();
  RegisterJpegDecoder();
  RegisterOtherDecoders();
}

}  // namespace viewer
