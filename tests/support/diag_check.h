// diag_check.h - reading a handle's diagnostics the way an application
// does, for assertions.
#ifndef VURI_TESTS_DIAG_CHECK_H
#define VURI_TESTS_DIAG_CHECK_H

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

namespace vuri_test {

struct DiagRec {
  SQLRETURN rc = SQL_ERROR;
  std::string state;
  std::string message;
  SQLINTEGER native = -1;
  SQLSMALLINT length = -1;
};

// SQLGetDiagRec (narrow) of record n, with a buffer of 512 bytes.
DiagRec GetDiagRec(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT n);

// The SQLSTATEs of all records SQLGetDiagRec hands out, oldest first.
std::vector<std::string> DiagStates(SQLSMALLINT type, SQLHANDLE h);

// SQL_DIAG_NUMBER through SQLGetDiagField, or -1 when that call fails.
int DiagNumber(SQLSMALLINT type, SQLHANDLE h);

}  // namespace vuri_test

#endif  // VURI_TESTS_DIAG_CHECK_H
