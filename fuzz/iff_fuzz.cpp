// The IFF decoder alone behind the chain and output stage.
#include "fuzz/chain_fuzz_driver.h"
#include "viewer/decoders/iff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzChain(data, size, viewer::IffRegister); }
