/*
 * info.h - the bodies of the data source and driver lists (dsnlist.cpp)
 * and of SQLGetInfo and SQLGetFunctions (info.cpp).
 */
#ifndef VURI_INFO_H
#define VURI_INFO_H

#include "vuri.h"

extern "C" {

/* Both lists: narrow buffers, sizes in bytes; run under the lock. */
SQLRETURN SQLDataSources_Internal(dm_henv_t *env, SQLUSMALLINT direction,
                                  SQLPOINTER name, SQLSMALLINT name_size,
                                  SQLSMALLINT *name_len, SQLPOINTER desc,
                                  SQLSMALLINT desc_size,
                                  SQLSMALLINT *desc_len, char mode);
SQLRETURN SQLDrivers_Internal(dm_henv_t *env, SQLUSMALLINT direction,
                              SQLPOINTER name, SQLSMALLINT name_size,
                              SQLSMALLINT *name_len, SQLPOINTER attr,
                              SQLSMALLINT attr_size, SQLSMALLINT *attr_len,
                              char mode);

/* Run without the lock; sizes and lengths in bytes for both widths. */
SQLRETURN SQLGetInfo_Internal(dm_hdbc_t *hdbc, SQLUSMALLINT type,
                              SQLPOINTER value, SQLSMALLINT size,
                              SQLSMALLINT *plen, char mode);
SQLRETURN SQLGetFunctions_Internal(dm_hdbc_t *hdbc, SQLUSMALLINT id,
                                   SQLUSMALLINT *supported);

/* The SQL_API_ code of the function at each position of odbcapi_symtab
 * (0 at position 0). */
extern const int32_t FunctionNumbers[DM_FN_COUNT];

}  // extern "C"

#endif /* VURI_INFO_H */
