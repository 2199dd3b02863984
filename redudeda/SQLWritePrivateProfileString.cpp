// SQLWritePrivateProfileString.cpp - writing profile strings: the mode
// handling, the writer for one file, and the wide form.
#include <mutex>

#include "inifile.h"
#include "installer.h"
#include "misc.h"
#include "odbcinst.h"
#include "profile.h"
#include "vuri_error.h"

namespace {

// Whether the scope has an odbc.ini to write (created when missing).
bool scope_has_ini(unsigned short scope) {
  char path[1024];
  wSystemDSN.store(scope);
  return _davovur_getinifile(path, sizeof(path), ODBC_INI_FILE, 1) != nullptr;
}

// One write in one scope: the named file, or the scope's odbc.ini.  The
// writer is given the logical name, so that it knows a user's own file and
// creates it 0600.
BOOL write_in_scope(unsigned short scope, LPCSTR section, LPCSTR key, LPCSTR value,
                    LPCSTR file) {
  wSystemDSN.store(scope);
  if (file != nullptr) return WritePrivateProfileString(section, key, value, file);
  if (!scope_has_ini(scope)) return FALSE;
  return WritePrivateProfileString(section, key, value, "odbc.ini");
}

}  // namespace

BOOL _duzavo_profile_put(unsigned short scope, LPCSTR section, LPCSTR key, LPCSTR value,
                         LPCSTR file, inst_errors &errs) {
  if (section == nullptr || section[0] == '\0') {
    errs.push(ODBC_ERROR_INVALID_REQUEST_TYPE);
    return FALSE;
  }
  // Text that would read back as other lines (a line end, a "]" closing
  // the header early, a "=" inside the key ...) or as another key or value
  // (a comment mark, blanks at the ends, quotes around the key) is
  // refused, never written.  A delete finds its key by the key rule.
  bool set = key != nullptr && value != nullptr;
  if (!_duzavo_cfg_section_ok(section) || !_duzavo_cfg_key_ok(key) ||
      (set && (!_duzavo_cfg_key_reads_back(key) || !_duzavo_cfg_value_reads_back(value)))) {
    errs.push(ODBC_ERROR_INVALID_KEYWORD_VALUE);
    return FALSE;
  }
  // One write at a time in the process: each reads the file, edits and
  // replaces it whole, so two at once would each drop the other's edit.
  // (Processes are not coordinated: the last to commit wins.)
  static std::mutex one_writer;
  std::lock_guard<std::mutex> hold(one_writer);
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_search_init_scope(&cfg, file, 1, scope) != 0) {
    errs.push(ODBC_ERROR_GENERAL_ERR);
    return FALSE;
  }
  BOOL ok = TRUE;
  if (_duzavo_cfg_write(cfg, section, key, key != nullptr ? value : nullptr) != 0) {
    errs.push(ODBC_ERROR_OUT_OF_MEM);
    ok = FALSE;
  } else if (_duzavo_cfg_commit(cfg) != 0) {
    errs.push(ODBC_ERROR_REQUEST_FAILED);
    ok = FALSE;
  }
  _duzavo_cfg_done(cfg);
  return ok;
}

extern "C" {

BOOL INSTAPI WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value,
                                       LPCSTR file) {
  return _duzavo_profile_put(wSystemDSN.load(), section, key, value, file,
                             inst_errors::process());
}

BOOL INSTAPI SQLWritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value,
                                          LPCSTR file) {
  _duzavo_inst_clearerrors();
  BOOL ok = FALSE;
  switch (configMode.load()) {
    case ODBC_USER_DSN:
      ok = write_in_scope(DSN_SCOPE_USER, section, key, value, file);
      break;
    case ODBC_SYSTEM_DSN:
      ok = write_in_scope(DSN_SCOPE_SYSTEM, section, key, value, file);
      break;
    case ODBC_BOTH_DSN:
      if (file != nullptr) {
        ok = write_in_scope(DSN_SCOPE_USER, section, key, value, file);
        if (!ok) {
          _duzavo_inst_clearerrors();
          ok = write_in_scope(DSN_SCOPE_SYSTEM, section, key, value, file);
        }
      } else {
        // The user's odbc.ini; only when there is none, the system's.
        unsigned short scope = DSN_SCOPE_USER;
        if (!scope_has_ini(scope)) {
          _duzavo_inst_clearerrors();
          scope = DSN_SCOPE_SYSTEM;
        }
        ok = write_in_scope(scope, section, key, value, nullptr);
      }
      break;
    default:
      _duzavo_inst_pusherror(ODBC_ERROR_GENERAL_ERR);
      break;
  }
  _duzavo_inst_resetmode();
  return ok;
}

BOOL INSTAPI SQLWritePrivateProfileStringW(LPCWSTR section, LPCWSTR key,
                                           LPCWSTR value, LPCWSTR file) {
  Utf8Arg s, k, v, f;
  if (!s.set(section) || !k.set(key) || !v.set(value) || !f.set(file)) {
    _duzavo_inst_pusherror(ODBC_ERROR_OUT_OF_MEM);
    return FALSE;
  }
  return SQLWritePrivateProfileString(s.get(), k.get(), v.get(), f.get());
}

}  // extern "C"
