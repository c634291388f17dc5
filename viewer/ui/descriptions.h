// DESCRIPT.ION, the descriptions file a folder shares with other programs:
// one line per file (name, a blank, the description, then program fields,
// each 04h, a letter and its data). The viewer keeps its own field "L" with
// the image facts it found, or a not-an-image mark, both bound to the
// file's date and time. Nothing here may lose or change another program's
// text or the user's words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/files.h"
#include "viewer/ui/dir_list.h"

namespace viewer {

// The viewer's not-an-image mark is its stamp's two words XOR this.
inline constexpr uint16_t ownMarkConstant = 0x4C59;

// What a line handler sees of one line: the name (12 characters at most),
// the description (200 at most) and the viewer's own data. A handler may
// change them; an emptied name drops the line. Whatever it leaves as it was
// is written back from the line as read, whole.
using LineHandler = void (*)(std::string& name, std::string& description, std::string& ownData);

// Remembers dir (a '\' added when missing) for the operations that follow;
// whether its DESCRIPT.ION exists.
bool DescriptionsExist(std::string_view dir);
// Reads every line through the handler; with rewrite every line is written
// back (as changed) and the file replaced safely. False when nothing was
// done or anything failed: the file is then exactly as it was.
bool PassDescriptions(bool rewrite, LineHandler handler);
// Adding lines at the end (the file created when missing); false when it
// cannot be opened or a write failed.
bool OpenForAppend();
uint16_t AppendLine(std::string_view name, std::string_view description, std::string_view ownData);
bool CloseAppend();

// The handlers: reading into the list, rewriting after identification,
// rewriting after the description of the marked entry changed.
void TakeDescription(std::string& name, std::string& description, std::string& ownData);
void RefreshFacts(std::string& name, std::string& description, std::string& ownData);
void ReplaceDescription(std::string& name, std::string& description, std::string& ownData);

// The viewer's data for an entry: the not-an-image mark for kinds 127 and
// 255, else the 22 hexadecimal digits of its facts; empty for an entry
// not identified.
std::string OwnDataOf(const DirEntry& entry);

// The write every line goes through (tests put a failing one in).
using DescriptionsWrite = platform::dos::DosError (*)(platform::dos::Handle handle, const void* buffer,
                                                      uint32_t count, uint32_t& done);
extern DescriptionsWrite descriptionsWrite;

}  // namespace viewer
