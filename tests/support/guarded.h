// guarded.h - application buffers of an exact size with guard bytes after
// them.  The guard bytes are poisoned under AddressSanitizer, so any write
// past the buffer stops the test there; in other builds GuardIntact()
// finds it.  The buffer starts filled with a known byte, so a test can
// also tell which bytes a call wrote.
#ifndef VURI_TESTS_GUARDED_H
#define VURI_TESTS_GUARDED_H

#include <stddef.h>
#include <string.h>

#include <memory>

#include <sanitizer/asan_interface.h>

namespace vuri_test {

class Guarded {
 public:
  static constexpr size_t kGuard = 16;
  static constexpr unsigned char kFill = 0x5A;

  explicit Guarded(size_t n) : n_(n), mem_(new unsigned char[n + kGuard]) {
    memset(mem_.get(), kFill, n + kGuard);
    ASAN_POISON_MEMORY_REGION(mem_.get() + n_, kGuard);
  }
  ~Guarded() { ASAN_UNPOISON_MEMORY_REGION(mem_.get() + n_, kGuard); }
  Guarded(const Guarded &) = delete;
  Guarded &operator=(const Guarded &) = delete;

  unsigned char *data() { return mem_.get(); }
  const unsigned char *data() const { return mem_.get(); }
  size_t size() const { return n_; }
  template <class T>
  T *as() { return reinterpret_cast<T *>(mem_.get()); }

  bool GuardIntact() const {
    ASAN_UNPOISON_MEMORY_REGION(mem_.get() + n_, kGuard);
    bool ok = true;
    for (size_t i = n_; i < n_ + kGuard; i++) ok = ok && mem_[i] == kFill;
    ASAN_POISON_MEMORY_REGION(mem_.get() + n_, kGuard);
    return ok;
  }
  // Whether bytes [from, to) still hold the fill byte.
  bool Untouched(size_t from = 0, size_t to = (size_t)-1) const {
    if (to > n_) to = n_;
    for (size_t i = from; i < to; i++)
      if (mem_[i] != kFill) return false;
    return true;
  }

 private:
  size_t n_;
  std::unique_ptr<unsigned char[]> mem_;
};

}  // namespace vuri_test

#endif  // VURI_TESTS_GUARDED_H
