// SQLValidDSN.cpp - the check of a data source name.
#include <string.h>
#include <wchar.h>

#include "odbcinst.h"
#include "vuri_error.h"

namespace {

// Characters that a data source name may not hold.
const char kInvalid[] = "[]{}(),;?*=!@\\";

// Names of 32 characters or more are refused.
const size_t kMaxName = 32;

template <typename Char>
BOOL valid_chars(const Char *name) {
  if (name == nullptr) return FALSE;
  for (; *name != 0; name++) {
    for (const char *bad = kInvalid; *bad != '\0'; bad++)
      if (*name == (Char)*bad) return FALSE;
  }
  return TRUE;
}

template <typename Char>
BOOL valid_dsn(const Char *name, size_t len) {
  _duzavo_inst_clearerrors();
  if (name == nullptr || len == 0 || len >= kMaxName) {
    _duzavo_inst_pusherror(ODBC_ERROR_GENERAL_ERR);
    return FALSE;
  }
  return valid_chars(name);
}

}  // namespace

extern "C" {

BOOL INSTAPI ValidDSN(LPCSTR name) { return valid_chars(name); }
BOOL INSTAPI ValidDSNW(LPCWSTR name) { return valid_chars(name); }

BOOL INSTAPI SQLValidDSN(LPCSTR name) {
  return valid_dsn(name, name != nullptr ? strlen(name) : 0);
}

BOOL INSTAPI SQLValidDSNW(LPCWSTR name) {
  return valid_dsn(name, name != nullptr ? wcslen(name) : 0);
}

}  // extern "C"
