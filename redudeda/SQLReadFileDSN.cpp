// SQLReadFileDSN.cpp - reading a file data source.
#include "installer.h"
#include "misc.h"
#include "odbcinst.h"
#include "vuri_error.h"

extern "C" {

BOOL INSTAPI SQLReadFileDSN(LPCSTR name, LPCSTR section, LPCSTR key, LPSTR buf,
                            WORD size, WORD *len) {
  _duzavo_inst_clearerrors();
  BOOL ok = FALSE;
  int length = 0;
  if (buf == nullptr || size == 0) {
    _duzavo_inst_pusherror(ODBC_ERROR_INVALID_BUFF_LEN);
  } else if (section == nullptr && key != nullptr) {
    _duzavo_inst_pusherror(ODBC_ERROR_INVALID_REQUEST_TYPE);
  } else if (name == nullptr) {
    _duzavo_inst_pusherror(ODBC_ERROR_INVALID_PATH);
  } else {
    char path[1024];
    _duzavo_getdsnfile(name, path, sizeof(path));
    // Success is decided by the read alone: what the look-up of the folder
    // pushed (no odbcinst.ini, say) is not this call's error.
    _duzavo_inst_clearerrors();
    length = GetPrivateProfileString(section, key, "", buf, size, path);
    ok = numerrors.load() == -1;
  }
  // Lists come back as names each followed by ';'.
  for (int i = 0; i < length; i++)
    if (buf[i] == '\0') buf[i] = ';';
  if (len != nullptr) *len = (WORD)length;
  if (length == size - 1) {
    _duzavo_inst_pusherror(ODBC_ERROR_OUTPUT_STRING_TRUNCATED);
    ok = FALSE;
  }
  return ok;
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
  BOOL ok = TRUE;
  if (dm_StrCopyOut2_U8toW(narrow.get(), buf, size, nullptr) != 0) {
    // The narrow text fitted but its wide form does not.
    _duzavo_inst_pusherror(ODBC_ERROR_OUTPUT_STRING_TRUNCATED);
    ok = FALSE;
  }
  if (len != nullptr) {
    size_t chars = utf8_len(narrow.get(), SQL_NTS);
    *len = (WORD)(chars > 65535 ? 65535 : chars);
  }
  return ok;
}

}  // extern "C"
