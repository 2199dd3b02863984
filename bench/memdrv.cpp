// memdrv.cpp - a driver for the benchmarks: an ODBC 3 narrow driver whose
// one result, whatever the query, is Rows rows (connect-string key, default
// 1,000,000) of an INTEGER id and a VARCHAR name made up as they are read.
// Its calls cost a few nanoseconds and share nothing between connections,
// so that what the driver manager adds to a call, and how it scales over
// threads, show without a real driver's own cost and locks in the way.
//
// It knows what the fetch and transaction benchmarks ask: SQLExecDirect,
// SQLFetch (with a row array and the rows-fetched and row-status
// pointers), SQLGetData and SQLBindCol for SQL_C_SLONG, SQL_C_CHAR and
// SQL_C_WCHAR, SQLNumResultCols, SQLEndTran, and what the driver manager
// itself calls to connect and to make and free statements.  Anything else
// answers SQL_ERROR.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#define MEMDRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Env {
  int version = SQL_OV_ODBC3;
};
struct Dbc {
  long rows = 1000000;
};
struct Col {
  SQLSMALLINT ctype = 0;
  SQLPOINTER buf = nullptr;
  SQLLEN buflen = 0;
  SQLLEN *ind = nullptr;
};
struct Stmt {
  Dbc *dbc = nullptr;
  long rows = 0;      // rows of the open result, 0 when none
  long next = 0;      // the first row of the next rowset
  long current = -1;  // the row SQLGetData reads
  SQLULEN array_size = 1;
  SQLULEN *rows_fetched = nullptr;
  SQLUSMALLINT *row_status = nullptr;
  Col cols[3];
  char desc[4];  // stand-ins for the four implicit descriptors
};

// The name of row i ("name number <i + 1>") into out (32 bytes at least);
// its length.  Written by hand: a printf would cost more than everything
// else a call does.
int Name(long i, char *out) {
  static const char kPrefix[] = "name number ";
  memcpy(out, kPrefix, sizeof kPrefix - 1);
  char digits[24];
  int n = 0;
  for (unsigned long v = (unsigned long)i + 1; v != 0; v /= 10) digits[n++] = (char)('0' + v % 10);
  int len = (int)sizeof kPrefix - 1;
  while (n > 0) out[len++] = digits[--n];
  out[len] = 0;
  return len;
}

// One value of row i, column c, in the C type: SQL_SUCCESS or
// SQL_SUCCESS_WITH_INFO when text was cut.
SQLRETURN Put(long i, SQLUSMALLINT c, SQLSMALLINT ctype, SQLPOINTER buf, SQLLEN buflen, SQLLEN *ind) {
  if (c == 1) {
    if (ctype != SQL_C_SLONG && ctype != SQL_C_LONG) return SQL_ERROR;
    *static_cast<SQLINTEGER *>(buf) = (SQLINTEGER)(i + 1);
    if (ind != nullptr) *ind = sizeof(SQLINTEGER);
    return SQL_SUCCESS;
  }
  char name[48];
  int n = Name(i, name);
  if (ctype == SQL_C_CHAR) {
    if (ind != nullptr) *ind = n;
    if (buflen <= 0) return SQL_SUCCESS_WITH_INFO;
    SQLLEN m = n < buflen ? n : buflen - 1;
    memcpy(buf, name, (size_t)m);
    static_cast<char *>(buf)[m] = 0;
    return m == n ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
  }
  if (ctype == SQL_C_WCHAR) {
    if (ind != nullptr) *ind = n * (SQLLEN)sizeof(SQLWCHAR);
    SQLLEN room = buflen / (SQLLEN)sizeof(SQLWCHAR);
    if (room <= 0) return SQL_SUCCESS_WITH_INFO;
    SQLLEN m = n < room ? n : room - 1;
    SQLWCHAR *w = static_cast<SQLWCHAR *>(buf);
    for (SQLLEN k = 0; k < m; k++) w[k] = (unsigned char)name[k];
    w[m] = 0;
    return m == n ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
  }
  return SQL_ERROR;
}

}  // namespace

MEMDRV_EXPORT SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE in, SQLHANDLE *out) {
  switch (type) {
    case SQL_HANDLE_ENV: *out = new (std::nothrow) Env; break;
    case SQL_HANDLE_DBC: *out = new (std::nothrow) Dbc; break;
    case SQL_HANDLE_STMT: {
      Stmt *s = new (std::nothrow) Stmt;
      if (s != nullptr) s->dbc = static_cast<Dbc *>(in);
      *out = s;
      break;
    }
    default: return SQL_ERROR;
  }
  return *out != nullptr ? SQL_SUCCESS : SQL_ERROR;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE h) {
  switch (type) {
    case SQL_HANDLE_ENV: delete static_cast<Env *>(h); return SQL_SUCCESS;
    case SQL_HANDLE_DBC: delete static_cast<Dbc *>(h); return SQL_SUCCESS;
    case SQL_HANDLE_STMT: delete static_cast<Stmt *>(h); return SQL_SUCCESS;
    default: return SQL_ERROR;
  }
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER) {
  if (attr == SQL_ATTR_ODBC_VERSION) static_cast<Env *>(env)->version = (int)(intptr_t)value;
  return SQL_SUCCESS;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND, SQLCHAR *in, SQLSMALLINT in_len,
                                                 SQLCHAR *out, SQLSMALLINT out_size, SQLSMALLINT *out_len,
                                                 SQLUSMALLINT) {
  std::string s = in_len == SQL_NTS ? std::string((const char *)in) : std::string((const char *)in, in_len);
  size_t at = s.find("Rows=");
  if (at != std::string::npos) static_cast<Dbc *>(dbc)->rows = atol(s.c_str() + at + 5);
  if (out_len != nullptr) *out_len = (SQLSMALLINT)s.size();
  if (out != nullptr && out_size > 0) snprintf((char *)out, (size_t)out_size, "%s", s.c_str());
  return SQL_SUCCESS;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }

// Nothing to commit: the rows are made up as they are read.
MEMDRV_EXPORT SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) { return SQL_SUCCESS; }

MEMDRV_EXPORT SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT,
                                           SQLSMALLINT *len) {
  if (type == SQL_CURSOR_COMMIT_BEHAVIOR || type == SQL_CURSOR_ROLLBACK_BEHAVIOR) {
    if (value != nullptr) *static_cast<SQLUSMALLINT *>(value) = SQL_CB_PRESERVE;
    if (len != nullptr) *len = sizeof(SQLUSMALLINT);
    return SQL_SUCCESS;
  }
  return SQL_ERROR;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLExecDirect(SQLHSTMT h, SQLCHAR *, SQLINTEGER) {
  Stmt *s = static_cast<Stmt *>(h);
  s->rows = s->dbc->rows;
  s->next = 0;
  s->current = -1;
  return SQL_SUCCESS;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT h, SQLSMALLINT *count) {
  *count = static_cast<Stmt *>(h)->rows > 0 ? 2 : 0;
  return SQL_SUCCESS;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLBindCol(SQLHSTMT h, SQLUSMALLINT c, SQLSMALLINT ctype, SQLPOINTER buf,
                                           SQLLEN buflen, SQLLEN *ind) {
  if (c < 1 || c > 2) return SQL_ERROR;
  static_cast<Stmt *>(h)->cols[c] = Col{ctype, buf, buflen, ind};
  return SQL_SUCCESS;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLFetch(SQLHSTMT h) {
  Stmt *s = static_cast<Stmt *>(h);
  if (s->next >= s->rows) {
    if (s->rows_fetched != nullptr) *s->rows_fetched = 0;
    return SQL_NO_DATA;
  }
  SQLULEN n = 0;
  for (; n < s->array_size && s->next < s->rows; n++, s->next++) {
    for (SQLUSMALLINT c = 1; c <= 2; c++) {
      const Col &b = s->cols[c];
      if (b.buf == nullptr) continue;
      SQLLEN width = b.ctype == SQL_C_SLONG || b.ctype == SQL_C_LONG ? (SQLLEN)sizeof(SQLINTEGER) : b.buflen;
      Put(s->next, c, b.ctype, static_cast<char *>(b.buf) + width * (SQLLEN)n, b.buflen,
          b.ind != nullptr ? b.ind + n : nullptr);
    }
    if (s->row_status != nullptr) s->row_status[n] = SQL_ROW_SUCCESS;
  }
  s->current = s->next - 1;
  if (s->rows_fetched != nullptr) *s->rows_fetched = n;
  return SQL_SUCCESS;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLGetData(SQLHSTMT h, SQLUSMALLINT c, SQLSMALLINT ctype, SQLPOINTER buf,
                                           SQLLEN buflen, SQLLEN *ind) {
  Stmt *s = static_cast<Stmt *>(h);
  if (s->current < 0 || c < 1 || c > 2) return SQL_ERROR;
  return Put(s->current, c, ctype, buf, buflen, ind);
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT h, SQLUSMALLINT option) {
  Stmt *s = static_cast<Stmt *>(h);
  if (option == SQL_CLOSE) s->rows = 0;
  if (option == SQL_UNBIND)
    for (Col &c : s->cols) c = Col{};
  return SQL_SUCCESS;
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT h) { return SQLFreeStmt(h, SQL_CLOSE); }

MEMDRV_EXPORT SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT h, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER) {
  Stmt *s = static_cast<Stmt *>(h);
  switch (attr) {
    case SQL_ATTR_ROW_ARRAY_SIZE: s->array_size = (SQLULEN)value; return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR: s->rows_fetched = static_cast<SQLULEN *>(value); return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR: s->row_status = static_cast<SQLUSMALLINT *>(value); return SQL_SUCCESS;
    default: return SQL_SUCCESS;
  }
}

MEMDRV_EXPORT SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT h, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER,
                                               SQLINTEGER *) {
  Stmt *s = static_cast<Stmt *>(h);
  switch (attr) {
    case SQL_ATTR_APP_ROW_DESC: *static_cast<SQLPOINTER *>(value) = &s->desc[0]; return SQL_SUCCESS;
    case SQL_ATTR_APP_PARAM_DESC: *static_cast<SQLPOINTER *>(value) = &s->desc[1]; return SQL_SUCCESS;
    case SQL_ATTR_IMP_ROW_DESC: *static_cast<SQLPOINTER *>(value) = &s->desc[2]; return SQL_SUCCESS;
    case SQL_ATTR_IMP_PARAM_DESC: *static_cast<SQLPOINTER *>(value) = &s->desc[3]; return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR: *static_cast<SQLPOINTER *>(value) = s->rows_fetched; return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR: *static_cast<SQLPOINTER *>(value) = s->row_status; return SQL_SUCCESS;
    case SQL_ATTR_ROW_ARRAY_SIZE: *static_cast<SQLULEN *>(value) = s->array_size; return SQL_SUCCESS;
    default: return SQL_ERROR;
  }
}
