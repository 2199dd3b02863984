// SQLSetConfigMode.cpp - chooses the files of the next profile call.
#include "odbcinst.h"
#include "vuri_error.h"

extern "C" BOOL INSTAPI SQLSetConfigMode(UWORD mode) {
  _duzavo_inst_clearerrors();
  if (mode > ODBC_SYSTEM_DSN) {
    _duzavo_inst_pusherror(ODBC_ERROR_INVALID_PARAM_SEQUENCE);
    return FALSE;
  }
  configMode.store(mode);
  wSystemDSN.store(DSN_SCOPE_USER);
  return TRUE;
}
