#include "viewer/ui/prompts.h"

namespace viewer {

bool AskFileName(std::string& name) {
  // The prompt needs the image-mode text drawing; until then it is cancelled.
  name.clear();
  return false;
}

}  // namespace viewer
