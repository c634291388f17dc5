// DOS names of host directory entries.
//
// DOS sees 8.3 names in upper case. The rules, derived from the names of one
// directory alone (nothing is stored on disk):
// - A host name that is a valid 8.3 name once upper-cased is shown as such.
// - Every other name (long, several dots, spaces, characters DOS does not
//   allow, bytes of 80h and above, a leading dot, a device name such as CON
//   or LPT1 as base name) gets an alias in the VFAT manner: a basis of up to
//   6 characters of the name without its last extension (upper case, spaces
//   and dots removed, characters DOS does not allow turned into '_'), "~1",
//   and the first 3 characters of the last extension treated the same way.
//   "photo.jpeg" -> PHOTO~1.JPE, ".bashrc" -> BASHRC~1 (a leading dot does not
//   start an extension).
// - Collisions: of the entries that want the same DOS name, plain names are
//   served before aliases, each group in byte order of the host names; the
//   first keeps the name. Each loser gets a hash form: 2 basis characters, 4
//   hex digits of a 16-bit hash of the whole host name, "~1" and the
//   extension; ~2 to ~9 when that too is taken.
// So an alias stays the same while siblings come and go, unless a newcomer
// wants the very same name and comes first in that order.
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace platform::dos {
namespace {

constexpr size_t kBasisLength = 6;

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

std::string Compose(std::string_view basis, int tail, std::string_view extension) {
  std::string result(basis);
  result += '~';
  result += static_cast<char>('0' + tail);
  if (!extension.empty()) {
    result += '.';
    result += extension;
  }
  return result;
}

// FNV-1a over the host name, folded to 16 bits.
uint16_t NameHash(std::string_view hostName) {
  uint32_t hash = 2166136261u;
  for (char c : hostName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

std::string HashBasis(std::string_view hostName, const AliasParts& parts) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  uint16_t hash = NameHash(hostName);
  std::string basis = parts.basis.substr(0, 2);
  for (int shift = 12; shift >= 0; shift -= 4) basis += kHex[(hash >> shift) & 0xF];
  return basis;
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

std::vector<DosEntry> AssignDosNames(std::vector<std::string> hostNames) {
  std::sort(hostNames.begin(), hostNames.end());
  hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());

  std::vector<DosEntry> entries(hostNames.size());
  std::vector<bool> plain(hostNames.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    entries[i].hostName = hostNames[i];
    std::string upper = UpperText(hostNames[i]);
    plain[i] = IsValidShortName(upper);
    if (plain[i] && taken.insert(upper).second) entries[i].dosName = upper;
  }
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (plain[i]) continue;
    AliasParts parts = SplitForAlias(hostNames[i]);
    std::string alias = Compose(parts.basis, 1, parts.extension);
    if (taken.insert(alias).second) entries[i].dosName = alias;
  }
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!entries[i].dosName.empty()) continue;
    AliasParts parts = SplitForAlias(hostNames[i]);
    std::string basis = HashBasis(hostNames[i], parts);
    for (int tail = 1; tail <= 9 && entries[i].dosName.empty(); ++tail) {
      std::string alias = Compose(basis, tail, parts.extension);
      if (taken.insert(alias).second) entries[i].dosName = alias;
    }
    // Ten host names with one hash: the last resort is still unique.
    for (uint32_t n = 0; entries[i].dosName.empty() && n < 100000; ++n) {
      std::string alias = parts.basis.substr(0, 1) + std::to_string(n) + "~1";
      if (!parts.extension.empty()) alias += "." + parts.extension;
      if (taken.insert(alias).second) entries[i].dosName = alias;
    }
  }
  return entries;
}

}  // namespace platform::dos
