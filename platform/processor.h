// The processor the programs see: generation 3 (a 386) or better, or what the
// setting LYV_CPU says, so that the processor check can be tried.
#pragma once

namespace platform {

void InitProcessor(const char* setting);
// 2 for a 286, 3 for a 386, 4 for a 486, 5 and 6 for processors that report
// a family number.
int ProcessorGeneration();

}  // namespace platform
