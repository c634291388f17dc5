// The line handlers of DESCRIPT.ION and the viewer's own data: the entry's
// facts (kind, width, height, infoBits, colours) bound to its date and
// time, or the not-an-image mark. The tag bit is the user's and stays out
// of the file both ways; facts are taken only for the kinds identification
// gives, and never for a directory.
#include "viewer/ui/descriptions.h"

#include <cstring>

#include "common/memory.h"
#include "common/numbers.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "viewer/ui/prompts.h"

namespace viewer {
namespace {

constexpr size_t kFactsLength = 22;
constexpr size_t kMarkLength = 5;
constexpr uint8_t kFactBits = 0x7F;  // infoBits without the tag

std::string UpperCase(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

DirEntry* EntryNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  const std::string upper = UpperCase(name);
  for (DirEntry* entry = listState.dirList; entry; entry = entry->next) {
    if (upper == entry->name) return entry;
  }
  return nullptr;
}

// A field of hexadecimal digits; any other character makes it 0.
uint32_t HexField(const std::string& text, size_t from, size_t count) {
  uint32_t value = 0;
  return common::ParseHex(std::string_view(text).substr(from, count), value) ? value : 0;
}

uint16_t MarkOf(uint32_t stamp) {
  return static_cast<uint16_t>((stamp >> 16) ^ (stamp & 0xFFFF) ^ ownMarkConstant);
}

bool IsImageKind(uint32_t kind) { return (kind & 0x7F) <= 9 && (kind < 10 || kind >= 0x80); }

// A blank, "-" or FFh alone: another program's placeholder, no description.
bool IsPlaceholder(const std::string& description) {
  return description.size() == 1 &&
         (description[0] == ' ' || description[0] == '-' || static_cast<uint8_t>(description[0]) == 0xFF);
}

void SetDescription(DirEntry& entry, const std::string& description) {
  char* text = common::AllocText(description.size());
  // Without memory the entry keeps what it had.
  if (text == nullptr) return;
  std::memcpy(text, description.data(), description.size());
  text[description.size()] = '\0';
  common::FreeText(entry.description, 0);
  entry.description = text;
  listState.descShown = true;
}

void TakeOwnData(DirEntry& entry, const std::string& ownData) {
  if (entry.kind == kKindDirectory) return;
  if (ownData.size() == kFactsLength) {
    if (HexField(ownData, 14, 8) != entry.stamp) return;
    const uint32_t kind = HexField(ownData, 0, 2);
    if (!IsImageKind(kind)) return;
    entry.descState |= kDescFactsKnown;
    entry.kind = static_cast<uint8_t>(kind);
    entry.width = static_cast<uint16_t>(HexField(ownData, 2, 4));
    entry.height = static_cast<uint16_t>(HexField(ownData, 6, 4));
    entry.infoBits = static_cast<uint8_t>((entry.infoBits & kEntryTagged) | (HexField(ownData, 10, 2) & kFactBits));
    entry.colours = static_cast<uint8_t>(HexField(ownData, 12, 2));
  } else if (ownData.size() == kMarkLength && (ownData[0] == 'X' || ownData[0] == 'x')) {
    if (HexField(ownData, 1, 4) == MarkOf(entry.stamp)) entry.kind = kKindNotImage;
  }
}

// Whether the line's name is a file of the folder that has gone: only a
// plain DOS name that the folder answers "not found" for (a name of another
// form, or a folder that cannot be read, loses no line).
bool NameHasGone(const std::string& name) {
  const std::string upper = UpperCase(name);
  if (!platform::dos::IsValidShortName(upper)) return false;
  uint8_t attributes = 0;
  return platform::dos::GetAttributes(currentDir + upper, attributes) == platform::dos::kFileNotFound;
}

}  // namespace

void TakeDescription(std::string& name, std::string& description, std::string& ownData) {
  DirEntry* entry = EntryNamed(name);
  if (entry == nullptr) return;
  if (description.size() > 1 || (description.size() == 1 && !IsPlaceholder(description)))
    SetDescription(*entry, description);
  entry->descState |= kDescHasLine;
  TakeOwnData(*entry, ownData);
}

void RefreshFacts(std::string& name, std::string& description, std::string& ownData) {
  if (name.empty()) return;
  if (NameHasGone(name)) {
    name.clear();
    return;
  }
  DirEntry* entry = EntryNamed(name);
  if (entry == nullptr) return;
  const std::string data = OwnDataOf(*entry);
  // An entry not identified keeps the line as it is.
  if (data.empty()) return;
  entry->descState |= kDescFactsKnown;
  if (IsPlaceholder(description)) description.clear();
  ownData = data;
}

void ReplaceDescription(std::string& name, std::string& description, std::string&) {
  const DirEntry* marked = listState.current;
  if (marked == nullptr || name.empty() || UpperCase(name) != marked->name) return;
  description = marked->description != nullptr ? marked->description : "";
}

std::string OwnDataOf(const DirEntry& entry) {
  if (entry.kind == kKindDirectory || entry.kind == kKindNotImage) return "X" + common::Hex4(MarkOf(entry.stamp));
  if (!IsImageKind(entry.kind)) return {};
  return common::Hex2(entry.kind) + common::Hex4(entry.width) + common::Hex4(entry.height) +
         common::Hex2(entry.infoBits & kFactBits) + common::Hex2(entry.colours) + common::Hex8(entry.stamp);
}

}  // namespace viewer
