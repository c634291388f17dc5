// The PNG decoder alone on the format chain.
#include "fuzz/chain_fuzz_driver.h"
#include "viewer/decoders/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzChain(data, size, viewer::PngRegister); }
