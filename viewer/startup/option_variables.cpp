/*
 * Holds the one options object; resetting assigns in place, so member addresses stay valid.
 */
#include "viewer/startup/option_variables.h"

namespace viewer {

OptionVariables options;

void ResetOptionVariables() { options = OptionVariables{}; }

}  // namespace viewer
