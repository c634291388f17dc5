// The VESA BIOS extension's services (interrupt 10h, AH=4Fh), reached from
// the video BIOS's dispatcher.
#pragma once

#include "platform/video/video_bios.h"

namespace platform::video {

// AX=4F00h..4F03h; AX=014Fh for a function the extension lacks.
void VesaService(Registers& registers);

}  // namespace platform::video
