// Numbers of a mode line are taken as the 16-bit values the viewer stores;
// a need beyond 16 bits is counted as 65535 KB, so no card holds it.
#include "setup/card_file.h"

#include <algorithm>

#include "common/numbers.h"
#include "common/safe_replace.h"
#include "common/text.h"
#include "common/text_file.h"

namespace setup {
namespace {

// Reads prepared card files line by line, measures the memory their mode lines need, and copies a
// file with the modes that are too large turned into comments. ReadCardFile gives the title and a
// need rounded up to one of these sizes; InstallCardFile measures each line again, with 16-colour
// planes counted, against the memory it is given. Both get a line's need from ModeLineNeed. The
// sizes must stay in ascending order, because the rounding takes the first one that fits.
constexpr uint16_t kMemorySizes[] = {256, 512, 1024, 2048, 4096};

bool IsTitleLine(std::string_view line) { return line.size() >= 2 && line[0] == '#' && line[1] == '"'; }

bool WriteText(platform::dos::Handle handle, const std::string& text) {
  uint32_t done = 0;
  const auto size = static_cast<uint32_t>(text.size());
  return platform::dos::Write(handle, text.data(), size, done) == platform::dos::kOk && done == size;
}

}  // namespace

bool ModeLineNeed(std::string_view line, bool countPlanes, uint16_t& needKb) {
  const std::string items = common::NormaliseBlanks(line);
  const std::optional<int32_t> height = common::ParseInteger(common::ItemOf(items, ' ', 1));
  const std::optional<int32_t> lineBytes = common::ParseInteger(common::ItemOf(items, ' ', 3));
  if (!height || !lineBytes) return false;
  // Whole KB, rounded down before the planes are counted: 480 lines of 80 bytes are 38400 bytes,
  // so 37 KB, and 148 KB with four planes.
  uint64_t need = static_cast<uint64_t>(static_cast<uint16_t>(*height)) * static_cast<uint16_t>(*lineBytes) / 1024;
  if (countPlanes && common::ItemOf(items, ' ', 2) == "16") need *= 4;
  needKb = static_cast<uint16_t>(std::min<uint64_t>(need, 0xFFFF));
  return true;
}

bool ReadCardFile(std::string_view path, CardInfo& info) {
  info = CardInfo{};
  common::TextFile file;
  if (file.Open(path) != platform::dos::kOk) return false;
  bool titled = false;
  std::string line;
  while (file.ReadLine(line)) {
    if (line.empty()) continue;
    // Tested before the '#' skip below, since a title line begins with '#' too.
    if (IsTitleLine(line)) {
      info.title = line.substr(2);
      titled = true;
      continue;
    }
    if (line[0] == '#' || !titled) continue;
    uint16_t need = 0;
    if (ModeLineNeed(line, false, need)) info.needKb = std::max(info.needKb, need);
  }
  if (!titled) info.needKb = 0;
  for (uint16_t size : kMemorySizes) {
    if (info.needKb > 0 && info.needKb <= size) {
      info.needKb = size;
      // Without leaving here the raised value would fit each later size as well and end at 4096.
      break;
    }
  }
  return true;
}

platform::dos::DosError InstallCardFile(std::string_view source, std::string_view target, uint16_t memoryKb) {
  common::TextFile file;
  // The source is opened first, so a missing one ends the call before any write to the target is
  // begun.
  if (platform::dos::DosError error = file.Open(source); error != platform::dos::kOk) return error;
  common::SafeWrite write;
  if (platform::dos::DosError error = common::BeginSafeWrite(target, write); error != platform::dos::kOk) return error;
  std::string line;
  bool written = true;
  while (written && file.ReadLine(line)) {
    uint16_t need = 0;
    // A need equal to memoryKb still fits.
    const bool tooLarge = !line.empty() && line[0] != '#' && ModeLineNeed(line, true, need) && memoryKb < need;
    written = WriteText(write.handle, (tooLarge ? "# " + line : line) + "\r\n");
  }
  if (!written || file.Error() != platform::dos::kOk) {
    common::AbandonSafeWrite(write);
    return written ? file.Error() : platform::dos::kWriteFault;
  }
  return common::FinishSafeWrite(write);
}

}  // namespace setup
