// Walking host folders beneath a drive root.
//
// Each component is opened with O_NOFOLLOW relative to the folder before it,
// so what is opened is what the folder holds at that moment; a link met on
// the way is read and its target walked the same way: an absolute target
// from the host's "/" down the root's own components, a relative one from
// the folder holding the link. Above the root only the root's own components
// lead back in (the root is a real path, so its components are folders, not
// links); any other step there leads outside and the walk fails. The
// operations then act relative to the final folder's descriptor, so a folder
// swapped for a link after the walk does not move them outside.
#include "platform/dos/root_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/dos/path_resolution.h"

namespace platform::dos {
namespace {

constexpr int kMaxLinks = 40;

// Where a walk stands: inside (the folder) or some levels above the root.
struct Walk {
  Folder& folder;
  std::vector<std::string> rootParts;
  size_t above = 0;  // levels above the root
  int links = 0;

  void BackToRoot() {
    folder.fds.resize(1);
    folder.names.clear();
  }
};

void StepUp(Walk& walk) {
  if (walk.above > 0 || walk.folder.names.empty()) {
    if (walk.above < walk.rootParts.size()) ++walk.above;
    return;
  }
  walk.folder.fds.pop_back();
  walk.folder.names.pop_back();
}

// Reads a link held by the folder and puts its target's components in front
// of the pending ones.
bool ExpandLink(Walk& walk, const std::string& name, std::deque<std::string>& pending) {
  if (++walk.links > kMaxLinks) return false;
  char target[PATH_MAX];
  ssize_t length = readlinkat(walk.folder.fd(), name.c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  std::string_view text(target, static_cast<size_t>(length));
  if (text[0] == '/') {
    walk.BackToRoot();
    walk.above = walk.rootParts.size();
  }
  std::vector<std::string> parts = SplitPath(text, '/');
  pending.insert(pending.begin(), parts.begin(), parts.end());
  return true;
}

// Walks the pending components. The last one is followed when it is a link
// and followLast is set; its name is left in lastName ("" for a folder
// reached by "." or "..").
bool Run(Walk& walk, std::deque<std::string> pending, bool followLast, std::string& lastName) {
  lastName.clear();
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    if (last) lastName.clear();
    if (part == ".") continue;
    if (part == "..") {
      StepUp(walk);
      continue;
    }
    if (walk.above > 0) {
      if (part != walk.rootParts[walk.rootParts.size() - walk.above]) return false;
      --walk.above;
      continue;
    }
    if (last) {
      struct stat info {};
      if (followLast && fstatat(walk.folder.fd(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        if (!ExpandLink(walk, part, pending)) return false;
        continue;
      }
      lastName = std::move(part);
      break;
    }
    int descriptor = openat(walk.folder.fd(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0) {
      walk.folder.fds.push_back(AdoptFd(descriptor));
      walk.folder.names.push_back(std::move(part));
      continue;
    }
    // Not a folder: a link to follow, or nothing to walk through.
    if ((errno != ENOTDIR && errno != ELOOP) || !ExpandLink(walk, part, pending)) return false;
  }
  return walk.above == 0;
}

bool WalkFrom(Folder& folder, std::deque<std::string> pending, bool followLast, std::string& lastName) {
  Walk walk{folder, SplitPath(folder.root, '/')};
  return Run(walk, std::move(pending), followLast, lastName);
}

}  // namespace

SharedFd AdoptFd(int descriptor) {
  if (descriptor < 0) return nullptr;
  return SharedFd(new int(descriptor), [](const int* owned) {
    close(*owned);
    delete owned;
  });
}

std::string Folder::HostPath() const {
  std::string path = root;
  for (const std::string& name : names) path = JoinHost(path, name);
  return path;
}

bool OpenRoot(const std::string& root, Folder& folder) {
  folder = Folder{};
  SharedFd descriptor = AdoptFd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor) return false;
  folder.root = root;
  folder.fds.push_back(std::move(descriptor));
  return true;
}

bool EnterFolder(Folder& folder, std::string_view name) {
  std::string lastName;
  // A trailing "." makes the name itself a folder to step into.
  return WalkFrom(folder, {std::string(name), "."}, true, lastName);
}

bool FollowName(Folder& folder, std::string& name) {
  std::string lastName;
  if (!WalkFrom(folder, {name}, true, lastName)) return false;
  name = lastName;
  return true;
}

bool OpenHostFolder(const std::string& root, const std::string& hostDirectory, Folder& folder) {
  if (!OpenRoot(root, folder)) return false;
  std::string_view rest(hostDirectory);
  if (root != "/") {
    if (rest.substr(0, root.size()) != root || (rest.size() > root.size() && rest[root.size()] != '/')) {
      return false;
    }
    rest.remove_prefix(root.size());
  }
  std::deque<std::string> pending;
  for (std::string& part : SplitPath(rest, '/')) pending.push_back(std::move(part));
  pending.push_back(".");
  std::string lastName;
  return WalkFrom(folder, std::move(pending), true, lastName);
}

}  // namespace platform::dos
