// The GIF decoder alone in the format chain, on arbitrary files.
#include "fuzz/chain_fuzz_driver.h"
#include "viewer/decoders/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzChain(data, size, viewer::GifRegister); }
