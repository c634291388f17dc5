// Chooses the host from LYV_HOST and installs it with its settings; false
// when its settings cannot be read (the reason is on standard error).
#pragma once

namespace host {

bool SelectHost();

}  // namespace host
