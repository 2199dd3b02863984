/*
 * catalog.h - the bodies of the eleven catalog functions and their shared
 * state check and transition (catalog.cpp).
 *
 * Text arguments are SQLPOINTER, narrow or wide as the mode says ('A' or
 * 'W'); each is followed by its length in the caller's units or SQL_NTS.
 * The bodies run without duzavo_global_lock, inside the statement's call.
 */
#ifndef VURI_CATALOG_H
#define VURI_CATALOG_H

#include "vuri.h"

extern "C" {

/* SQL_SUCCESS when a catalog function of plain index fn may go on with
 * the statement, else SQL_ERROR with one record posted. */
SQLRETURN _duzavo_cata_state_ok(dm_hstmt_t *stmt, int fn);
/* Moves the statement after the driver's return code rc; returns rc. */
SQLRETURN _duzavo_cata_state_tr(dm_hstmt_t *stmt, int fn, SQLRETURN rc);

// No text argument here: type is an SQL data type code, or SQL_ALL_TYPES to ask for every type the
// data source has. As with the other catalog functions, the answer is a result set the application
// fetches from stmt.
SQLRETURN SQLGetTypeInfo_Internal(dm_hstmt_t *stmt, SQLSMALLINT type,
                                  char mode);
// type is one text holding a comma-separated list, such as "TABLE,VIEW", and type_len covers the
// whole list. A null name and an empty one differ: catalog "%" with empty schema and table asks
// for the list of catalogs, so the difference must survive any conversion.
SQLRETURN SQLTables_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                             SQLSMALLINT catalog_len, SQLPOINTER schema,
                             SQLSMALLINT schema_len, SQLPOINTER table,
                             SQLSMALLINT table_len, SQLPOINTER type,
                             SQLSMALLINT type_len, char mode);
// schema, table and column are search patterns: "ORDER_ITEM" also matches "ORDERXITEM" unless the
// underscore is escaped.
SQLRETURN SQLColumns_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                              SQLSMALLINT catalog_len, SQLPOINTER schema,
                              SQLSMALLINT schema_len, SQLPOINTER table,
                              SQLSMALLINT table_len, SQLPOINTER column,
                              SQLSMALLINT column_len, char mode);
// Unlike SQLColumns_Internal, table names one table exactly here; only column is a pattern.
SQLRETURN SQLColumnPrivileges_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                       SQLSMALLINT catalog_len,
                                       SQLPOINTER schema,
                                       SQLSMALLINT schema_len,
                                       SQLPOINTER table,
                                       SQLSMALLINT table_len,
                                       SQLPOINTER column,
                                       SQLSMALLINT column_len, char mode);
// The rows cover a procedure's parameters, its return value and the columns of its result sets;
// proc and column are patterns.
SQLRETURN SQLProcedureColumns_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                       SQLSMALLINT catalog_len,
                                       SQLPOINTER schema,
                                       SQLSMALLINT schema_len,
                                       SQLPOINTER proc, SQLSMALLINT proc_len,
                                       SQLPOINTER column,
                                       SQLSMALLINT column_len, char mode);
// The tables given choose the question: pk_table alone finds foreign keys elsewhere that refer to
// it, fk_table alone finds the foreign keys it holds, and both find those linking the two. The two
// name groups have identical types, so swapping them compiles and reverses the question.
SQLRETURN SQLForeignKeys_Internal(dm_hstmt_t *stmt, SQLPOINTER pk_catalog,
                                  SQLSMALLINT pk_catalog_len,
                                  SQLPOINTER pk_schema,
                                  SQLSMALLINT pk_schema_len,
                                  SQLPOINTER pk_table,
                                  SQLSMALLINT pk_table_len,
                                  SQLPOINTER fk_catalog,
                                  SQLSMALLINT fk_catalog_len,
                                  SQLPOINTER fk_schema,
                                  SQLSMALLINT fk_schema_len,
                                  SQLPOINTER fk_table,
                                  SQLSMALLINT fk_table_len, char mode);
// table is an exact name, not a pattern. A key over three columns gives three rows, numbered by
// KEY_SEQ.
SQLRETURN SQLPrimaryKeys_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                  SQLSMALLINT catalog_len, SQLPOINTER schema,
                                  SQLSMALLINT schema_len, SQLPOINTER table,
                                  SQLSMALLINT table_len, char mode);
// proc is a search pattern, so one call can list many procedures.
SQLRETURN SQLProcedures_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                 SQLSMALLINT catalog_len, SQLPOINTER schema,
                                 SQLSMALLINT schema_len, SQLPOINTER proc,
                                 SQLSMALLINT proc_len, char mode);
// table is a pattern here, though not in SQLColumnPrivileges_Internal.
SQLRETURN SQLTablePrivileges_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                      SQLSMALLINT catalog_len,
                                      SQLPOINTER schema,
                                      SQLSMALLINT schema_len,
                                      SQLPOINTER table,
                                      SQLSMALLINT table_len, char mode);
// id_type picks the row-identifying columns (SQL_BEST_ROWID) or the automatically updated ones
// (SQL_ROWVER). scope is the shortest time a row identifier must stay valid.
SQLRETURN SQLSpecialColumns_Internal(dm_hstmt_t *stmt, SQLUSMALLINT id_type,
                                     SQLPOINTER catalog,
                                     SQLSMALLINT catalog_len,
                                     SQLPOINTER schema,
                                     SQLSMALLINT schema_len,
                                     SQLPOINTER table, SQLSMALLINT table_len,
                                     SQLUSMALLINT scope,
                                     SQLUSMALLINT nullable, char mode);
// unique is SQL_INDEX_UNIQUE or SQL_INDEX_ALL. reserved carries a real choice despite its name:
// SQL_ENSURE asks for current statistics, SQL_QUICK only for those readily at hand.
SQLRETURN SQLStatistics_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                 SQLSMALLINT catalog_len, SQLPOINTER schema,
                                 SQLSMALLINT schema_len, SQLPOINTER table,
                                 SQLSMALLINT table_len, SQLUSMALLINT unique,
                                 SQLUSMALLINT reserved, char mode);

}  // extern "C"

#endif /* VURI_CATALOG_H */
