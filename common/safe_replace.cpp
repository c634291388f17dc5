#include "common/safe_replace.h"

#include "common/numbers.h"
#include "platform/program.h"

namespace common {

namespace dos = platform::dos;

RenameService safeWriteRename = dos::Rename;

namespace {

// The write in progress, so that an end of the program in the middle (a
// failure message, a signal) deletes its temporary file.
SafeWrite* pending = nullptr;

void AbandonAtExit() {
  if (pending != nullptr) AbandonSafeWrite(*pending);
}

void SetPending(SafeWrite* write) {
  if (pending == nullptr && write != nullptr) platform::AddExitProcedure(AbandonAtExit);
  if (pending != nullptr && write == nullptr) platform::RemoveExitProcedure(AbandonAtExit);
  pending = write;
}

// The target's folder, as given (up to and including its last separator).
std::string FolderOf(std::string_view path) {
  const size_t separator = path.find_last_of("\\/:");
  return std::string(separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1));
}

// Creates a file of a name that does not exist yet in the folder:
// LYVnnnnn.$$$, the first number free.
dos::DosError CreateFreeName(const std::string& folder, std::string& name, dos::Handle& handle) {
  constexpr int kTries = 1000;
  for (int number = 0; number < kTries; ++number) {
    name = folder + "LYV" + ZeroPadded(number, 5) + ".$$$";
    const dos::DosError error = dos::CreateNew(name, 0, handle);
    if (error != dos::kFileExists) return error;
  }
  return dos::kFileExists;
}

constexpr int kBackupTries = 20;

}  // namespace

dos::DosError BeginSafeWrite(std::string_view target, SafeWrite& write, std::string_view temporaryName) {
  write = SafeWrite{};
  write.target = std::string(target);
  // What Create would refuse to replace is refused before anything is made.
  uint8_t attributes = 0;
  if (dos::GetAttributes(target, attributes) == dos::kOk &&
      (attributes & (dos::kAttrDirectory | dos::kAttrReadOnly)) != 0)
    return dos::kAccessDenied;
  std::string name;
  dos::DosError error = dos::kOk;
  if (temporaryName.empty()) {
    error = CreateFreeName(FolderOf(target), name, write.handle);
  } else {
    name = FolderOf(target) + std::string(temporaryName);
    error = dos::CreateNew(name, 0, write.handle);
  }
  if (error != dos::kOk) return error;
  write.temporary = name;
  SetPending(&write);
  return dos::kOk;
}

void AbandonSafeWrite(SafeWrite& write) {
  if (!write.temporary.empty()) {
    dos::Close(write.handle);
    dos::Delete(write.temporary);
    write.temporary.clear();
  }
  if (pending == &write) SetPending(nullptr);
}

dos::DosError FinishSafeWrite(SafeWrite& write) {
  if (write.temporary.empty()) return dos::kInvalidHandle;
  dos::DosError error = dos::Close(write.handle);
  const std::string temporary = write.temporary;
  // From here on the temporary file is closed: it is done with by its name.
  auto done = [&](dos::DosError result) {
    if (result != dos::kOk) dos::Delete(temporary);
    write.temporary.clear();
    SetPending(nullptr);
    return result;
  };
  if (error != dos::kOk) return done(error);
  uint8_t attributes = 0;
  if (dos::GetAttributes(write.target, attributes) != dos::kOk) return done(safeWriteRename(temporary, write.target));
  if ((attributes & (dos::kAttrDirectory | dos::kAttrReadOnly)) != 0) return done(dos::kAccessDenied);
  // A backup name nobody uses: reserved by creating it, then free for the
  // rename (which never replaces an existing file). Another program writing
  // in the same folder may take the name in between; the rename then fails
  // and the next free name is tried.
  std::string backup;
  for (int attempt = 0;; ++attempt) {
    dos::Handle reserved = 0;
    error = CreateFreeName(FolderOf(write.target), backup, reserved);
    if (error != dos::kOk) return done(error);
    dos::Close(reserved);
    dos::Delete(backup);
    error = safeWriteRename(write.target, backup);
    if (error == dos::kOk) break;
    // Whether the name was taken cannot be told afterwards (the other
    // program may have let it go again), so every failure tries again.
    if (attempt == kBackupTries - 1) return done(error);
  }
  error = safeWriteRename(temporary, write.target);
  if (error != dos::kOk) {
    dos::Rename(backup, write.target);
    return done(error);
  }
  dos::Delete(backup);
  return done(dos::kOk);
}

}  // namespace common
