// vuri_error.cpp - the installer's configuration mode, scope and error
// stack (see vuri_error.h).
#include "vuri_error.h"

extern "C" {

VURI_EXPORT std::atomic<unsigned short> configMode{ODBC_BOTH_DSN};
VURI_EXPORT std::atomic<unsigned short> wSystemDSN{DSN_SCOPE_USER};
VURI_EXPORT std::atomic<int> ierror[INSTALLER_MAX_ERRORS] = {};
VURI_EXPORT char *errormsg[INSTALLER_MAX_ERRORS] = {};
VURI_EXPORT std::atomic<short> numerrors{-1};

}  // extern "C"

void _duzavo_inst_clearerrors(void) { numerrors.store(-1); }

void _duzavo_inst_pusherror(int code) {
  // Claim the next slot first, so that two threads never write one slot.
  short n = numerrors.load();
  do {
    if (n >= INSTALLER_MAX_ERRORS - 1) return;
  } while (!numerrors.compare_exchange_weak(n, static_cast<short>(n + 1)));
  ierror[n + 1].store(code);
}

void _duzavo_inst_resetmode(void) {
  wSystemDSN.store(DSN_SCOPE_USER);
  configMode.store(ODBC_BOTH_DSN);
}

inst_errors &inst_errors::process() {
  static inst_errors stack(true);
  return stack;
}

void inst_errors::push(int code) {
  if (process_)
    _duzavo_inst_pusherror(code);
  else if (count_ < INSTALLER_MAX_ERRORS)
    codes_[count_++] = code;
}

void inst_errors::clear() {
  if (process_)
    _duzavo_inst_clearerrors();
  else
    count_ = 0;
}

bool inst_errors::empty() const { return process_ ? numerrors.load() == -1 : count_ == 0; }
