#include "viewer/display/image_store.h"

#include <algorithm>

#include "platform/memory/ems.h"
#include "platform/memory/xms.h"

namespace viewer {

ImageStore imageStore;

void ReserveStore() {
  using namespace platform::memory;
  imageStore = ImageStore{};
  if (XmsPresent()) {
    uint16_t largestKb = 0, totalKb = 0;
    XmsQueryFree(largestKb, totalKb);
    imageStore.storeXmsKb = largestKb;
    if (largestKb == 0 || !XmsAllocate(largestKb, imageStore.storeXmsHandle)) imageStore.storeXmsKb = 0;
  }
  if (EmsPresent() && EmsVersion() >= 0x40) {
    uint16_t freePages = 0, totalPages = 0;
    EmsFreePages(freePages, totalPages);
    imageStore.storeEmsKb = static_cast<uint16_t>(std::min<uint16_t>(freePages, 4095) * 16);
    const uint16_t pages = static_cast<uint16_t>((imageStore.storeEmsKb + 15) / 16);
    if (pages == 0 || !EmsAllocate(pages, imageStore.storeEmsHandle)) imageStore.storeEmsKb = 0;
  }
}

void ReleaseStore() {
  using namespace platform::memory;
  if (imageStore.storeXmsKb != 0) XmsFree(imageStore.storeXmsHandle);
  if (imageStore.storeEmsKb != 0) EmsRelease(imageStore.storeEmsHandle);
  imageStore = ImageStore{};
}

}  // namespace viewer
