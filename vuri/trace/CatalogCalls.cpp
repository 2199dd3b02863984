/*
 * CatalogCalls.cpp - the tracers of the catalog functions.  Every name
 * argument is an input text, shown at entry, followed by its length.
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

/* One name argument and its length. */
#define TRACE_NAME(n)                   \
  trace_text(n, n##_len, NULL, t.E()); \
  _trace_stringlen(kTrSmallint, n##_len);

/* The three names most catalog functions begin with. */
#define TRACE_NAMES3 TRACE_NAME(catalog) TRACE_NAME(schema) TRACE_NAME(table)

/* A catalog function whose arguments are the statement and names. */
#define TRACE_CATALOG(N, NAMES)              \
  TRACER_TWINS(N,                            \
    _trace_handle(SQL_HANDLE_STMT, hstmt);   \
    NAMES                                    \
  )

TRACE_CATALOG(SQLTables, TRACE_NAMES3 TRACE_NAME(type))
TRACE_CATALOG(SQLColumns, TRACE_NAMES3 TRACE_NAME(column))
TRACE_CATALOG(SQLColumnPrivileges, TRACE_NAMES3 TRACE_NAME(column))
TRACE_CATALOG(SQLProcedureColumns, TRACE_NAMES3 TRACE_NAME(column))
TRACE_CATALOG(SQLPrimaryKeys, TRACE_NAMES3)
TRACE_CATALOG(SQLProcedures, TRACE_NAMES3)
TRACE_CATALOG(SQLTablePrivileges, TRACE_NAMES3)
TRACE_CATALOG(SQLForeignKeys,
              TRACE_NAME(pk_catalog) TRACE_NAME(pk_schema) TRACE_NAME(pk_table)
              TRACE_NAME(fk_catalog) TRACE_NAME(fk_schema) TRACE_NAME(fk_table))

TRACER_TWINS(SQLSpecialColumns,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_spcols_type(id_type);
  TRACE_NAMES3
  _trace_spcols_scope(scope);
  _trace_spcols_null(nullable);
)

TRACER_TWINS(SQLStatistics,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  TRACE_NAMES3
  _trace_stats_unique(unique);
  _trace_stats_accuracy(reserved);
)

TRACER_TWINS(SQLGetTypeInfo,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_typeinfo(type);
)
