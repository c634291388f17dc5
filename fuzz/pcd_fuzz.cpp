// The PhotoCD decoder alone through the format chain and the output stage.
#include "fuzz/chain_fuzz_driver.h"
#include "viewer/decoders/photocd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzChain(data, size, viewer::PcdRegister);
}
