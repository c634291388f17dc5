// Any file through the format chain and the output stage, as the viewer
// decodes an image that has to be scaled: the registered probes, the begin
// routine, the row loop and the converters of an output mode. The last input
// byte chooses: bits 0-3 the output mode, bit 4 scaling to fit 320x200,
// bit 5 red-first truecolor, bit 6 15-bit hicolor. Each decoder's target
// registers only itself; chain_fuzz registers every decoder.
#pragma once

#include <cstddef>
#include <cstdint>

// registerDecoders puts the decoders under test on a fresh chain; null means
// every decoder.
int FuzzChain(const uint8_t* data, size_t size, void (*registerDecoders)());
