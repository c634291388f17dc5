#include "viewer/decoders/decoder_registry.h"

#include "viewer/decoders/bmp.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/gif.h"
#include "viewer/decoders/iff.h"
#include "viewer/decoders/pcx.h"
#include "viewer/decoders/photocd.h"
#include "viewer/decoders/pnm.h"
#include "viewer/decoders/tga.h"
#include "viewer/decoders/png.h"
#include "viewer/jpeg/jpeg_chain.h"

namespace viewer {

void RegisterJpegDecoder() { JpegRegister(); }

void RegisterOtherDecoders() {
  GifRegister();
  TgaRegister();
  BmpRegister();
  PcxRegister();
  IffRegister();
  PnmRegister();
  PcdRegister();
  // The inflater has no start-up of its own; PNG registers last, so it is probed first.
  PngRegister();
}

void RegisterDecoders() {
  InitFormatChain();
  RegisterJpegDecoder();
  RegisterOtherDecoders();
}

}  // namespace viewer
