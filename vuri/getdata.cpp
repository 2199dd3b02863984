/*
 * getdata.cpp - SQLGetData: one column of the current row, piece by piece
 * for long data.
 *
 * A wide application asking a narrow driver for SQL_C_WCHAR gets the
 * driver's SQL_C_CHAR text widened in its own buffer: the driver is given
 * a quarter of the buffer, so that the narrow text and its terminator
 * still fit once each character takes four bytes.  The widening reads no
 * more than the driver was given, whether or not the driver terminated
 * the text.  There is no conversion the other way: a Unicode driver
 * converts SQL_C_CHAR itself.
 */
#include "entry.h"
#include "hstmt.h"
#include "result.h"

typedef SQLRETURN SQL_API getdata_fn(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT,
                                     SQLPOINTER, SQLLEN, SQLLEN *);

static const dm_stmt_rule kGetDataRule =
    dm_rule(DM_FN_SQLGetData, dm_refuse_no_row,
            DM_RC_GOOD | DM_RC_NO_DATA | DM_RC_ERROR, DM_ST_FETCHED_ON);

/*
 * Widens the narrow piece the driver wrote into the first drvlen bytes of
 * buf (buflen bytes) in place.  SQL_NULL_DATA leaves everything as the
 * driver wrote it.  With a driver length of 0 no text was written; the
 * length is still turned into bytes of wide text.
 */
static void widen_piece(SQLPOINTER buf, SQLLEN drvlen, SQLLEN buflen,
                        SQLLEN *ind) {
  if (ind != nullptr && *ind == SQL_NULL_DATA) return;
  if (drvlen > 0) {
    _duzavo_bindConv_A2W(buf, drvlen, buf, buflen, ind);
  } else if (ind != nullptr && *ind >= 0) {
    *ind *= (SQLLEN)sizeof(SQLWCHAR);
  }
}

SQLRETURN SQLGetData_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                              SQLSMALLINT ctype, SQLPOINTER buf,
                              SQLLEN buflen, SQLLEN *ind) {
  if (buf == nullptr) return dm_stmt_error(stmt, en_S1009);
  if (buflen < 0) return dm_stmt_error(stmt, en_S1090);
  /* SQL_ARD_TYPE takes the type bound in the row descriptor: legal here,
   * though not for binding. */
  if (ctype != SQL_ARD_TYPE && !_duzavo_valid_c_type(ctype))
    return dm_stmt_error(stmt, en_S1003);
  if (dm_stmt_check(stmt, kGetDataRule) < 0) return SQL_ERROR;

  SQLSMALLINT mapped = _duzavo_map_c_type(ctype, dm_stmt_drv_ver(stmt));
  bool widen = mapped == SQL_C_WCHAR && !dm_stmt_unicode(stmt);
  SQLLEN drvlen = widen ? buflen / (SQLLEN)sizeof(SQLWCHAR) : buflen;
  SQLRETURN rc = dm_stmt_call<getdata_fn>(
      stmt, DM_FN_SQLGetData, column,
      widen ? (SQLSMALLINT)SQL_C_CHAR : mapped, buf, drvlen, ind);
  if (!dm_stmt_complete(stmt, kGetDataRule, rc)) return rc;
  if (widen && SQL_SUCCEEDED(rc)) widen_piece(buf, drvlen, buflen, ind);
  return rc;
}

DM_ENTRY(SQLGetData, dm_hstmt_t, DM_RELEASED, SQLGetData_Internal,
         (SQLHSTMT hstmt, SQLUSMALLINT column, SQLSMALLINT ctype,
          SQLPOINTER buf, SQLLEN buflen, SQLLEN *ind),
         (hstmt, column, ctype, buf, buflen, ind))
