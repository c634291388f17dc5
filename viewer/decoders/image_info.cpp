#include "viewer/decoders/image_info.h"

namespace viewer {

ImageInfo imageInfo;

}  // namespace viewer
