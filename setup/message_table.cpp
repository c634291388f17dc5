// The message table holds at most 100 entries; a number given twice keeps
// its first text, as a lookup finds it first.
#include "setup/message_table.h"

#include <utility>
#include <vector>

#include "common/numbers.h"
#include "common/text.h"
#include "common/text_file.h"

namespace setup {
namespace {

// Keeps the numbered texts in one module-wide list that LoadMessages fills and both Message
// functions search from the front. LoadMessages must run first; until then each lookup gives the
// "missing" text.
constexpr size_t kMaxMessages = 100;

struct MessageState {
  std::vector<std::pair<uint16_t, std::string>> entries;
};
MessageState messages;

}  // namespace

std::string LoadMessages(std::string_view path) {
  // Starts from an empty table, so a second load does not add to the first. A load that fails
  // keeps the entries read before the bad line.
  messages = MessageState{};
  const std::string name(path);
  common::TextFile file;
  if (file.Open(path) != platform::dos::kOk) return "File " + name + " not found!!!";
  std::string line;
  int lineNumber = 0;
  while (file.ReadLine(line)) {
    // Counts skipped lines too, so the number in an error is the line's place in the file.
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    // Only the first colon separates; later ones belong to the text.
    const size_t colon = line.find(':');
    const std::string where = common::NumberText(lineNumber) + " of " + name + " !!!";
    if (colon == std::string::npos) return "Missing ':' in line " + where;
    const std::optional<int32_t> number = common::ParseInteger(line.substr(0, colon));
    if (!number || *number < 0 || *number > 0xFFFF) return "Illegal number in line " + where;
    if (messages.entries.size() == kMaxMessages) return "Too many lines in " + name + " !!!";
    messages.entries.emplace_back(static_cast<uint16_t>(*number), line.substr(colon + 1));
  }
  if (file.Error() != platform::dos::kOk) return "Error reading from file " + name + " !!!";
  return {};
}

std::string Message(uint16_t number) {
  for (const auto& [key, text] : messages.entries) {
    if (key == number) return text;
  }
  return "[Text #" + common::NumberText(number) + " missing!]";
}

std::string Message(uint16_t number, std::string_view parameter) {
  std::string text = Message(number);
  // The search goes on behind the inserted parameter, so a "%1" inside the parameter is not
  // replaced again.
  for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + parameter.size())) {
    text.replace(at, 2, parameter);
  }
  return text;
}

}  // namespace setup
