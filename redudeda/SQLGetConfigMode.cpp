// SQLGetConfigMode.cpp - the configuration mode of the next profile call.
#include "odbcinst.h"
#include "vuri_error.h"

extern "C" BOOL INSTAPI SQLGetConfigMode(UWORD *mode) {
  _duzavo_inst_clearerrors();
  if (mode == nullptr) {
    _duzavo_inst_pusherror(ODBC_ERROR_OUT_OF_MEM);
    return FALSE;
  }
  *mode = configMode.load();
  return TRUE;
}
