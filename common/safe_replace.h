// Writing a file whole or not at all. The new contents go to a temporary
// file in the target's folder, made with the create-new service so that it
// is no one else's; only when it is complete does it take the target's
// place: the old target moves to a backup name nobody uses, the temporary
// file becomes the target, the backup is deleted (and moved back when the
// temporary file could not take its place). On any failure the temporary
// file is deleted and the old target is left as it was. Used by MODESCAN
// for its configuration file, and by whatever rewrites a user's file.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/files.h"

namespace common {

struct SafeWrite {
  platform::dos::Handle handle = 0;  // the temporary file, open for writing
  std::string target;
  std::string temporary;  // "" when none is open
};

// Creates the temporary file beside target (a DOS path); kOk and write.handle
// to write to, else the DOS error (nothing is left behind). A begun write
// ends with FinishSafeWrite or AbandonSafeWrite (or the end of the program,
// which abandons it); one at a time. A temporaryName (a name in the target's
// folder) is used instead of a free one; when it is taken, kFileExists.
platform::dos::DosError BeginSafeWrite(std::string_view target, SafeWrite& write,
                                       std::string_view temporaryName = {});
// Closes the temporary file and puts it in the target's place; on failure
// it is deleted, the target is unchanged and the DOS error is returned.
platform::dos::DosError FinishSafeWrite(SafeWrite& write);
// Closes and deletes the temporary file (the writing failed).
void AbandonSafeWrite(SafeWrite& write);

// The rename the replacement uses (tests put a failing one in).
using RenameService = platform::dos::DosError (*)(std::string_view from, std::string_view to);
extern RenameService safeWriteRename;

}  // namespace common
