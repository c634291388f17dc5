#include "viewer/startup/video_config.h"

#include "platform/program.h"
#include "viewer/startup/run_state.h"

namespace viewer {

VideoConfiguration videoConfiguration;

void ReadVideoConfiguration() {
  // The reader of the configuration file comes with the video card; until then
  // the table stays empty.
  videoConfiguration = VideoConfiguration{};
  if (run.listModes) platform::Halt(0);
}

}  // namespace viewer
