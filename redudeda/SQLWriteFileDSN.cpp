// SQLWriteFileDSN.cpp - writing a file data source.
#include "installer.h"
#include "misc.h"
#include "odbcinst.h"
#include "vuri_error.h"

extern "C" {

BOOL INSTAPI SQLWriteFileDSN(LPCSTR name, LPCSTR section, LPCSTR key, LPCSTR value) {
  _duzavo_inst_clearerrors();
  if (name == nullptr) {
    _duzavo_inst_pusherror(ODBC_ERROR_INVALID_PATH);
    return FALSE;
  }
  char path[1024];
  _duzavo_getdsnfile(name, path, sizeof(path));
  // The look-up of the folder may have found no odbcinst.ini; that is no
  // error of this call.
  _duzavo_inst_clearerrors();
  return WritePrivateProfileString(section, key, value, path);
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
