// ini_clock.h - the clock of the installer's image cache, for unit tests.
//
// The installer trusts an image of a file only when the file's last change
// is older than its time stamps can tell apart (about 100 ms; inifile.cpp).
// IniClockAhead moves that clock an hour ahead while it lives, so that a
// file a test has just written already counts as having stood still, and
// an image of it is reused until the file changes.
#ifndef VURI_TESTS_INI_CLOCK_H
#define VURI_TESTS_INI_CLOCK_H

#include <time.h>

#include "inifile.h"

namespace vuri_test {

class IniClockAhead {
 public:
  IniClockAhead() { _duzavo_cfg_clock_hook = Ahead; }
  ~IniClockAhead() { _duzavo_cfg_clock_hook = nullptr; }
  IniClockAhead(const IniClockAhead &) = delete;
  IniClockAhead &operator=(const IniClockAhead &) = delete;

 private:
  static void Ahead(struct timespec *now) {
    clock_gettime(CLOCK_REALTIME, now);
    now->tv_sec += 3600;
  }
};

}  // namespace vuri_test

#endif  // VURI_TESTS_INI_CLOCK_H
