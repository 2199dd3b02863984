/*
 * Connect.cpp - the tracers of connecting and disconnecting, of the data
 * source and driver lists, of SQLNativeSql and of the transaction calls.
 *
 * SQLConnect never shows its password: "****" stands in its place and
 * only its length is written.
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

static const SQLCHAR kHiddenPwd[] = "****";
static const SQLWCHAR kHiddenPwdW[] = L"****";

TRACER_TWINS(SQLConnect,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  trace_text(dsn, dsn_len, NULL, t.E());
  _trace_stringlen(kTrSmallint, dsn_len);
  trace_text(uid, uid_len, NULL, t.E());
  _trace_stringlen(kTrSmallint, uid_len);
  (void)pwd; /* never read */
  if (W)
    trace_text(kHiddenPwdW, SQL_NTS, NULL, t.E());
  else
    trace_text(kHiddenPwd, SQL_NTS, NULL, t.E());
  _trace_stringlen(kTrSmallint, pwd_len);
)

TRACER(SQLDisconnect, _trace_handle(SQL_HANDLE_DBC, hdbc);)

/* SQLDataSources and SQLDrivers: two output texts with their lengths.
** The W twin of SQLDataSources reads the first length at every exit. */
#define TRACE_LIST(NAME_LEN_SHOW)                       \
  _trace_handle(SQL_HANDLE_ENV, henv);                  \
  _trace_direction(direction);                          \
  trace_text(name, name_size, name_len, t.S());         \
  _trace_stringlen(kTrSmallint, name_size);             \
  _trace_smallint_p(name_len, NAME_LEN_SHOW);           \
  trace_text(desc, desc_size, desc_len, t.S());         \
  _trace_stringlen(kTrSmallint, desc_size);             \
  _trace_smallint_p(desc_len, t.S());

TRACER_TWINS(SQLDataSources, TRACE_LIST(W ? t.X() : t.S()))
TRACER_TWINS(SQLDrivers, TRACE_LIST(t.S()))

/* The output text is shown with a 16-bit copy of its returned length;
** without a length pointer the copy is 0, so a successful call shows
** "(empty string)". */
TRACER_TWINS(SQLNativeSql,
  SQLSMALLINT shown_len = out_len != NULL && t.S() ? (SQLSMALLINT)*out_len : 0;
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  trace_text(in, in_len, NULL, t.E());
  _trace_stringlen(kTrInteger, in_len);
  trace_text(out, out_size, &shown_len, t.S());
  _trace_stringlen(kTrInteger, out_size);
  _trace_integer_p(out_len, t.S());
)

TRACER(SQLTransact,
  _trace_handle(SQL_HANDLE_ENV, henv);
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_tran_completion(completion);
)

TRACER(SQLEndTran,
  _trace_handletype(type);
  _trace_handle(type, handle);
  _trace_tran_completion(completion);
)
