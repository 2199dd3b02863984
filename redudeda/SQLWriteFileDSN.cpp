// SQLWriteFileDSN.cpp - writing a file data source.
#include "installer.h"
#include "misc.h"
#include "odbcinst.h"
#include "profile.h"
#include "vuri_error.h"

BOOL _duzavo_filedsn_write(LPCSTR name, LPCSTR section, LPCSTR key, LPCSTR value,
                           inst_errors &errs) {
  errs.clear();
  if (name == nullptr) {
    errs.push(ODBC_ERROR_INVALID_PATH);
    return FALSE;
  }
  // The look-up of the folder keeps its own codes: no odbcinst.ini is no
  // error of this call.
  char path[1024];
  _duzavo_getdsnfile(name, path, sizeof(path));
  return _duzavo_profile_put(DSN_SCOPE_USER, section, key, value, path, errs);
}

extern "C" {

BOOL INSTAPI SQLWriteFileDSN(LPCSTR name, LPCSTR section, LPCSTR key, LPCSTR value) {
  return _duzavo_filedsn_write(name, section, key, value, inst_errors::process());
}

BOOL INSTAPI SQLWriteFileDSNW(LPCWSTR name, LPCWSTR section, LPCWSTR key,
                              LPCWSTR value) {
  Utf8Arg n, s, k, v;
  if (!n.set(name) || !s.set(section) || !k.set(key) || !v.set(value)) {
    _duzavo_inst_pusherror(ODBC_ERROR_OUT_OF_MEM);
    return FALSE;
  }
  return SQLWriteFileDSN(n.get(), s.get(), k.get(), v.get());
}

}  // extern "C"
