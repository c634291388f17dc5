// A link between directory entries in 32 bits: the distance from the link to
// the entry it names, so an entry takes 48 bytes instead of 56 and a
// directory of 10,000 names fits the memory a PC leaves the list. It reads
// and assigns like a pointer; copying it re-aims it from its new place, so a
// copied entry links to the same neighbours. Both ends lie in one memory
// block family (the DOS arena, or one test array): entries further apart
// than 2 GB cannot be linked and the program stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace viewer {

template <class T>
class EntryLink {
 public:
  EntryLink() = default;
  EntryLink(std::nullptr_t) {}
  EntryLink(T* target) { Aim(target); }
  EntryLink(const EntryLink& other) { Aim(other.get()); }
  EntryLink& operator=(const EntryLink& other) {
    Aim(other.get());
    return *this;
  }
  EntryLink& operator=(T* target) {
    Aim(target);
    return *this;
  }
  EntryLink& operator=(std::nullptr_t) {
    distance_ = 0;
    return *this;
  }

  T* get() const {
    if (distance_ == 0) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + distance_);
  }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

 private:
  void Aim(T* target) {
    if (!target) {
      distance_ = 0;
      return;
    }
    intptr_t distance = reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this);
    if (distance < INT32_MIN || distance > INT32_MAX) std::abort();
    distance_ = static_cast<int32_t>(distance);
  }

  // 0: no entry (an entry never links to its own first byte).
  int32_t distance_ = 0;
};

}  // namespace viewer
