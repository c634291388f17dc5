// DOS names of host directory entries.
//
// DOS sees 8.3 names in upper case. The rules (nothing is stored on disk):
// - A host name that is a valid 8.3 name once upper-cased is shown as such.
// - Every other name (long, several dots, spaces, characters DOS does not
//   allow, bytes of 80h and above, a leading dot, a device name such as CON
//   or LPT1 as base name) gets an alias made from the name alone: up to 3
//   characters of the name without its last extension (upper case, spaces
//   and dots removed, characters DOS does not allow turned into '_'), '~',
//   4 characters of a 20-bit hash of the whole host name (32 symbols: digits
//   and letters but I and O), and the first 3 characters of the last extension treated the
//   same way: "photo.jpeg" -> PHO~xxxx.JPE, ".bashrc" -> BAS~xxxx (a leading
//   dot does not start an extension).
//   Why 20 bits: for one name among n others with the same basis and
//   extension, the chance that one of them has its hash is about n / 2^20;
//   for n = 10,000 that is 0.95%, below one in a hundred.
// - A name that is taken has further choices, each derived from the name
//   alone: the alias (for a plain name) and then aliases of the same form
//   from hashes of the name with a choice number mixed in.
// - Clashes are settled in rounds: every entry asks for its next choice, the
//   names reserved in this run are served first, then of the entries asking
//   for one name the first in byte order of host names gets it; the others
//   go on to their next choice in the next round.
// So a name depends only on the host name, unless another name wants the
// very same DOS name (a true clash, about 1% in a crowd of 10,000, or a case
// twin), and within a run a name once handed out keeps naming its file.
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace platform::dos {
namespace {

constexpr size_t kBasisLength = 3;
constexpr int kHashBits = 20;
// Choices an entry may try before it is left without a name (only in a
// folder of about a million names with one basis).
constexpr int kMaxChoices = 64;

// Nothing to keep between calls: the names follow from the directory alone.
struct NameTables {
  std::array<std::string_view, 4> devices = {"CON", "PRN", "AUX", "NUL"};
  std::string_view allowedPunctuation = "!#$%&'()-@^_`{}~";
};
const NameTables names;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Upper(c);
  return result;
}

bool IsShortNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && names.allowedPunctuation.find(c) != std::string_view::npos;
}

bool IsDeviceName(std::string_view base) {
  for (std::string_view device : names.devices) {
    if (base == device) return true;
  }
  if (base.size() == 4 && (base.substr(0, 3) == "COM" || base.substr(0, 3) == "LPT")) {
    return base[3] >= '1' && base[3] <= '9';
  }
  return false;
}

// One host byte as an alias character: "" for those dropped (spaces, dots,
// the continuation bytes of a UTF-8 sequence), "_" for those DOS does not allow.
std::string AliasCharacter(unsigned char c) {
  if (c == ' ' || c == '.') return "";
  if ((c & 0xC0) == 0x80) return "";
  char upper = Upper(static_cast<char>(c));
  if (c < 0x80 && IsShortNameCharacter(upper)) return std::string(1, upper);
  return "_";
}

std::string AliasText(std::string_view text, size_t limit) {
  std::string result;
  for (char c : text) {
    if (result.size() >= limit) break;
    result += AliasCharacter(static_cast<unsigned char>(c));
  }
  return result.substr(0, limit);
}

struct AliasParts {
  std::string basis;      // up to 6 characters
  std::string extension;  // up to 3 characters
};

AliasParts SplitForAlias(std::string_view hostName) {
  size_t leadingDots = hostName.find_first_not_of('.');
  if (leadingDots == std::string_view::npos) leadingDots = hostName.size();
  std::string_view rest = hostName.substr(leadingDots);
  std::string_view base = rest;
  std::string_view extension;
  size_t dot = rest.rfind('.');
  if (dot != std::string_view::npos && dot > 0) {
    base = rest.substr(0, dot);
    extension = rest.substr(dot + 1);
  }
  AliasParts parts{AliasText(base, kBasisLength), AliasText(extension, 3)};
  if (parts.basis.empty()) parts.basis = "_";
  return parts;
}

// 64-bit FNV-1a over the choice number and the host name, mixed so that
// every bit of the result depends on every byte.
uint64_t NameHash(std::string_view hostName, int choice) {
  uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](unsigned char c) {
    hash ^= c;
    hash *= 1099511628211ull;
  };
  add(static_cast<unsigned char>(choice));
  for (char c : hostName) add(static_cast<unsigned char>(c));
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return hash;
}

// The alias of a host name for one choice: "PHO~3K7Q.JPE".
std::string Alias(std::string_view hostName, const AliasParts& parts, int choice) {
  // Digits and letters without I and O, which read like 1 and 0.
  static constexpr char kSymbols[] = "0123456789ABCDEFGHJKLMNPQRSTUVWX";
  uint64_t hash = NameHash(hostName, choice) & ((1u << kHashBits) - 1);
  std::string result = parts.basis;
  result += '~';
  for (int shift = kHashBits - 5; shift >= 0; shift -= 5) result += kSymbols[(hash >> shift) & 31];
  if (!parts.extension.empty()) {
    result += '.';
    result += parts.extension;
  }
  return result;
}

// Choice 0 of a plain name is the name itself; every other choice is an alias.
std::string Choice(std::string_view hostName, bool plain, int choice) {
  if (plain && choice == 0) return UpperText(hostName);
  return Alias(hostName, SplitForAlias(hostName), plain ? choice - 1 : choice);
}

// The 8-character name field and 3-character extension field of a short name.
std::string ShortNameToFcb(std::string_view shortName) {
  if (shortName == "." || shortName == "..") {
    std::string fcb(shortName);
    fcb.resize(11, ' ');
    return fcb;
  }
  size_t dot = shortName.find('.');
  std::string base(shortName.substr(0, dot));
  std::string extension(dot == std::string_view::npos ? "" : shortName.substr(dot + 1));
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return base + extension;
}

}  // namespace

bool IsValidShortName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > 3) return false;
  }
  if (base.empty() || base.size() > 8) return false;
  for (char c : base) {
    if (!IsShortNameCharacter(c)) return false;
  }
  for (char c : extension) {
    if (!IsShortNameCharacter(c)) return false;
  }
  return !IsDeviceName(base);
}

bool PatternToFcb(std::string_view pattern, std::string& fcb) {
  std::string upper = UpperText(pattern);
  if (upper.empty()) return false;
  size_t dot = upper.find('.');
  std::string_view text = upper;
  std::string_view base = text.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos) return false;
  auto fill = [](std::string_view field, size_t width, std::string& out) {
    std::string result;
    for (char c : field) {
      if (c == '*') {
        result.resize(width, '?');
        break;
      }
      if (c != '?' && !IsShortNameCharacter(c)) return false;
      result += c;
      if (result.size() > width) return false;
    }
    result.resize(width, ' ');
    out += result;
    return true;
  };
  std::string result;
  if (!fill(base, 8, result) || !fill(extension, 3, result)) return false;
  fcb = result;
  return true;
}

bool FcbMatches(std::string_view fcbPattern, std::string_view shortName) {
  if (fcbPattern.size() != 11) return false;
  std::string fcb = ShortNameToFcb(shortName);
  for (size_t i = 0; i < 11; ++i) {
    if (fcbPattern[i] != '?' && fcbPattern[i] != fcb[i]) return false;
  }
  return true;
}

std::string AliasOf(std::string_view hostName) { return Choice(hostName, false, 0); }

std::vector<DosEntry> AssignDosNames(std::vector<std::string> hostNames, const std::vector<DosEntry>& reserved) {
  std::sort(hostNames.begin(), hostNames.end());
  hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
  const size_t count = hostNames.size();

  std::vector<DosEntry> entries(count);
  std::unordered_map<std::string_view, size_t> indexOf;
  for (size_t i = 0; i < count; ++i) {
    entries[i].hostName = hostNames[i];
    indexOf.emplace(entries[i].hostName, i);
  }
  std::unordered_set<std::string> taken;
  for (const DosEntry& reservation : reserved) {
    if (!taken.insert(reservation.dosName).second) continue;
    auto found = indexOf.find(reservation.hostName);
    if (found != indexOf.end() && entries[found->second].dosName.empty()) {
      entries[found->second].dosName = reservation.dosName;
    }
  }

  std::vector<bool> plain(count);
  std::vector<size_t> waiting;
  for (size_t i = 0; i < count; ++i) {
    plain[i] = IsValidShortName(UpperText(hostNames[i]));
    if (entries[i].dosName.empty()) waiting.push_back(i);
  }
  // Each round, in byte order: the first entry asking for a free name gets it.
  for (int choice = 0; choice < kMaxChoices && !waiting.empty(); ++choice) {
    std::vector<std::pair<std::string, size_t>> asked;
    for (size_t i : waiting) asked.emplace_back(Choice(hostNames[i], plain[i], choice), i);
    std::vector<size_t> losers;
    for (auto& [name, i] : asked) {
      if (taken.insert(name).second) {
        entries[i].dosName = std::move(name);
      } else {
        losers.push_back(i);
      }
    }
    waiting = std::move(losers);
  }
  // Entries left without a name are not shown.
  std::erase_if(entries, [](const DosEntry& entry) { return entry.dosName.empty(); });
  return entries;
}

}  // namespace platform::dos
