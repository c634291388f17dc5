#include "viewer/ui/directory_screen.h"

#include "platform/console.h"
#include "viewer/ui/view_image.h"

namespace viewer {

void InitUserInterface() { InstallViewKeys(); }

void RunDirectoryScreen(const std::string& startDirectory) {
  platform::HostMessage("lyv: the directory screen is not built yet (" + startDirectory +
                        "); name image files to view them");
}

}  // namespace viewer
