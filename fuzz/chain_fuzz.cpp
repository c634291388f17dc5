// Every decoder of the format chain at once, in the viewer's probe order.
#include "fuzz/chain_fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzChain(data, size, nullptr); }
