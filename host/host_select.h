// Chooses the host from LYV_HOST and installs it with its settings.
#pragma once

namespace host {

void SelectHost();

}  // namespace host
