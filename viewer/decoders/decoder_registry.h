// Where the decoders join the format chain, in the start-up order that gives
// the probe order (the last registered is probed first).
#pragma once

namespace viewer {

// The JPEG chain handler: the first to register, so the last to be probed.
void RegisterJpegDecoder();
// GIF, Targa, BMP, PCX, IFF, PNM, PhotoCD, inflate and PNG, in this order.
void RegisterOtherDecoders();
// A fresh chain with every decoder, for the tools.
void RegisterDecoders();

}  // namespace viewer
