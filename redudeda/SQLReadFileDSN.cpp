// SQLReadFileDSN.cpp - reading a file data source.
#include <string.h>

#include "installer.h"
#include "misc.h"
#include "odbcinst.h"
#include "profile.h"
#include "vuri_error.h"

BOOL _duzavo_filedsn_read(LPCSTR name, LPCSTR section, LPCSTR key, LPSTR buf, WORD size,
                          WORD *len, inst_errors &errs) {
  errs.clear();
  BOOL ok = FALSE;
  int length = 0;
  if (buf == nullptr || size == 0) {
    errs.push(ODBC_ERROR_INVALID_BUFF_LEN);
  } else if (section == nullptr && key != nullptr) {
    errs.push(ODBC_ERROR_INVALID_REQUEST_TYPE);
  } else if (name == nullptr) {
    errs.push(ODBC_ERROR_INVALID_PATH);
  } else {
    // The look-up of the folder keeps its own codes (no odbcinst.ini, say,
    // is not this call's error): success is decided by the read alone.
    char path[1024];
    _duzavo_getdsnfile(name, path, sizeof(path));
    length = _duzavo_profile_get(DSN_SCOPE_USER, section, key, "", buf, size, path, errs);
    ok = errs.empty();
  }
  // Lists come back as names each followed by ';'.
  for (int i = 0; i < length; i++)
    if (buf[i] == '\0') buf[i] = ';';
  if (len != nullptr) *len = (WORD)length;
  if (length == size - 1) {
    errs.push(ODBC_ERROR_OUTPUT_STRING_TRUNCATED);
    ok = FALSE;
  }
  return ok;
}

extern "C" {

BOOL INSTAPI SQLReadFileDSN(LPCSTR name, LPCSTR section, LPCSTR key, LPSTR buf,
                            WORD size, WORD *len) {
  return _duzavo_filedsn_read(name, section, key, buf, size, len, inst_errors::process());
}

BOOL INSTAPI SQLReadFileDSNW(LPCWSTR name, LPCWSTR section, LPCWSTR key, LPWSTR buf,
                             WORD size, WORD *len) {
  Utf8Arg n, s, k;
  if (!n.set(name) || !s.set(section) || !k.set(key)) {
    _duzavo_inst_pusherror(ODBC_ERROR_OUT_OF_MEM);
    return FALSE;
  }
  // Each wide character takes at most 4 bytes of UTF-8; the narrow size is
  // a 16-bit count, so it stops at 65535 rather than wrap.
  NarrowBuffer narrow;
  WORD nsize = 0;
  if (buf != nullptr && size != 0) {
    size_t want = (size_t)size * 4;
    nsize = (WORD)(want > 65535 ? 65535 : want);
    if (!narrow.make(nsize)) {
      _duzavo_inst_pusherror(ODBC_ERROR_OUT_OF_MEM);
      return FALSE;
    }
  }
  if (!SQLReadFileDSN(n.get(), s.get(), k.get(), narrow.get(), nsize, len))
    return FALSE;
  // The file's bytes need not be UTF-8: what is not becomes U+FFFD, so the
  // text and the length agree.
  BOOL ok = TRUE;
  if (dm_StrCopyOut2_U8toW_replacing(narrow.get(), buf, size, nullptr) != 0) {
    // The narrow text fitted but its wide form does not.
    _duzavo_inst_pusherror(ODBC_ERROR_OUTPUT_STRING_TRUNCATED);
    ok = FALSE;
  }
  if (len != nullptr) {
    size_t chars = utf8_len_replacing(narrow.get(), strlen(narrow.get()));
    *len = (WORD)(chars > 65535 ? 65535 : chars);
  }
  return ok;
}

}  // extern "C"
