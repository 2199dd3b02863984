// diag_check.cpp - reading a handle's diagnostics for assertions.
#include "support/diag_check.h"

namespace vuri_test {

DiagRec GetDiagRec(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT n) {
  DiagRec r;
  SQLCHAR state[6] = {0};
  SQLCHAR msg[512] = {0};
  r.rc = SQLGetDiagRec(type, h, n, state, &r.native, msg, sizeof msg,
                       &r.length);
  // A truncated message still counts as success: state and message are filled, and length is the
  // driver manager's figure, not the size of the copy. After SQL_NO_DATA both strings stay empty.
  if (SQL_SUCCEEDED(r.rc)) {
    r.state = reinterpret_cast<char *>(state);
    r.message = reinterpret_cast<char *>(msg);
  }
  return r;
}

std::vector<std::string> DiagStates(SQLSMALLINT type, SQLHANDLE h) {
  std::vector<std::string> states;
  // Records are numbered from 1; the bound ends the loop after 199 even if the calls never stop
  // succeeding.
  for (SQLSMALLINT n = 1; n < 200; n++) {
    DiagRec r = GetDiagRec(type, h, n);
    if (!SQL_SUCCEEDED(r.rc)) break;
    states.push_back(r.state);
  }
  return states;
}

int DiagNumber(SQLSMALLINT type, SQLHANDLE h) {
  SQLINTEGER n = -1;
  SQLRETURN rc = SQLGetDiagField(type, h, 0, SQL_DIAG_NUMBER, &n, 0, nullptr);
  return rc == SQL_SUCCESS ? n : -1;
}

}  // namespace vuri_test
