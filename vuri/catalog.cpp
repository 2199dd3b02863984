/*
 * catalog.cpp - the catalog functions: SQLGetTypeInfo, SQLTables,
 * SQLColumns, SQLStatistics, SQLTablePrivileges, SQLColumnPrivileges,
 * SQLSpecialColumns, SQLPrimaryKeys, SQLForeignKeys, SQLProcedures and
 * SQLProcedureColumns, each with its plain, A and W entry.
 *
 * The driver builds the result sets.  The driver manager checks the name
 * lengths and the enumerated options, checks the statement's state,
 * converts the names into the statement's conversion slots when the
 * caller's width is not the driver's, calls the driver's function of the
 * same name and opens the cursor when the driver succeeds.  All functions
 * with names run through one body, cata_body, driven by a description of
 * each function (kTables, kColumns, ...); what differs between them is
 * only the driver call itself, one line in each X_Internal.
 */
#include "catalog.h"

#include "entry.h"
#include "hstmt.h"

/* ------------------------------------------------------------------------
 * State check and transition, shared by all eleven.
 * --------------------------------------------------------------------- */

/*
 * The rule of a catalog function: refused in the data-at-execution states
 * (S1010) and on a fetched cursor (24000); its asynchronous call completes
 * with success, a warning or an error; SQL_STILL_EXECUTING sets its marker
 * only in the states before a cursor is open.
 */
static dm_stmt_rule cata_rule(int fn) {
  return dm_rule(fn, dm_refuse_both(DM_ST_NEED_DATA_ON, DM_ST_FETCHED_ON),
                 DM_RC_GOOD | DM_RC_ERROR,
                 DM_ST_RANGE(STMT_ALLOCATED, STMT_EXECUTED));
}

SQLRETURN _duzavo_cata_state_ok(dm_hstmt_t *stmt, int fn) {
  return dm_stmt_check(stmt, cata_rule(fn)) < 0 ? SQL_ERROR : SQL_SUCCESS;
}

/*
 * A call that completes its own pending call clears the marker whatever
 * it returns (but SQL_STILL_EXECUTING), so that no code can leave the
 * statement refusing every other call.
 */
SQLRETURN _duzavo_cata_state_tr(dm_hstmt_t *stmt, int fn, SQLRETURN rc) {
  if (!dm_stmt_complete(stmt, cata_rule(fn), rc)) return rc;
  if (stmt->state >= STMT_CURSOR_OPEN) return rc;
  if (SQL_SUCCEEDED(rc)) {
    stmt->state = STMT_CURSOR_OPEN;
  } else if (rc == SQL_ERROR) {
    stmt->state = STMT_ALLOCATED;
    stmt->prepared = 0;
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * The body of the functions with names.
 * --------------------------------------------------------------------- */
namespace {

/* One name argument as the entry received it, then as the driver gets it. */
struct cata_name {
  SQLPOINTER text;
  SQLSMALLINT len;
};

/* An option that must lie in lo..hi, else the error is posted. */
struct cata_option {
  SQLUSMALLINT lo, hi;
  int err;
};

/* One function: its plain index, its number of names, and the tests of
 * its options in the order they are made. */
struct cata_desc {
  int fn;
  int nnames;
  int nopts;
  cata_option opts[3];
};

constexpr cata_desc kColumnPrivileges = {DM_FN_SQLColumnPrivileges, 4, 0, {}};
constexpr cata_desc kColumns = {DM_FN_SQLColumns, 4, 0, {}};
constexpr cata_desc kForeignKeys = {DM_FN_SQLForeignKeys, 6, 0, {}};
constexpr cata_desc kPrimaryKeys = {DM_FN_SQLPrimaryKeys, 3, 0, {}};
constexpr cata_desc kProcedureColumns = {DM_FN_SQLProcedureColumns, 4, 0, {}};
constexpr cata_desc kProcedures = {DM_FN_SQLProcedures, 3, 0, {}};
constexpr cata_desc kTablePrivileges = {DM_FN_SQLTablePrivileges, 3, 0, {}};
constexpr cata_desc kTables = {DM_FN_SQLTables, 4, 0, {}};
/* The identifier type (before the names), the scope and the nullable
 * option (after them). */
constexpr cata_desc kSpecialColumns = {
    DM_FN_SQLSpecialColumns, 3, 3,
    {{SQL_BEST_ROWID, SQL_ROWVER, en_S1097},
     {SQL_SCOPE_CURROW, SQL_SCOPE_SESSION, en_S1098},
     {SQL_NO_NULLS, SQL_NULLABLE, en_S1099}}};
/* The uniqueness and the accuracy. */
constexpr cata_desc kStatistics = {
    DM_FN_SQLStatistics, 3, 2,
    {{SQL_INDEX_UNIQUE, SQL_INDEX_ALL, en_S1100},
     {SQL_QUICK, SQL_ENSURE, en_S1101}}};

/* Converts each name into the conversion slot of its position; a NULL
 * name stays NULL, and every length becomes SQL_NTS. */
void convert_names(dm_hstmt_t *stmt, cata_name *names, int n, char mode) {
  for (int i = 0; i < n; i++) {
    if (mode == 'W')
      names[i].text = _duzavo_conv_var_W2A(
          stmt, i, static_cast<const SQLWCHAR *>(names[i].text),
          names[i].len);
    else
      names[i].text = _duzavo_conv_var_A2W(
          stmt, i, static_cast<const char *>(names[i].text), names[i].len);
    names[i].len = SQL_NTS;
  }
}

/*
 * The steps of every catalog function with names.  opts holds the values
 * of the function's options in the order of d.opts (NULL without
 * options).  call(proc, names) makes the driver call through the entry
 * proc with the names as they are to be passed.
 */
template <class Call>
SQLRETURN cata_body(dm_hstmt_t *stmt, const cata_desc &d, cata_name *names,
                    const SQLUSMALLINT *opts, char mode, Call call) {
  const cata_option *tests = d.opts;
  int err = -1;
  for (int i = 0; i < d.nnames && err < 0; i++)
    if (names[i].len < 0 && names[i].len != SQL_NTS) err = en_S1090;
  for (int k = 0; k < d.nopts && err < 0; k++)
    if (opts[k] < tests[k].lo || opts[k] > tests[k].hi) err = tests[k].err;

  SQLRETURN rc = SQL_SUCCESS;
  bool called = false;
  if (err < 0) {
    if (_duzavo_cata_state_ok(stmt, d.fn) != SQL_SUCCESS) return SQL_ERROR;
    if (dm_widths_differ(stmt->hdbc->drvenv, mode))
      convert_names(stmt, names, d.nnames, mode);
    void *proc = dm_drv_proc_text(stmt->hdbc, d.fn);
    if (proc == nullptr) {
      err = en_IM001;
    } else {
      rc = call(proc, names);
      called = true;
    }
  }
  /* The converted names stay while the driver's call is pending, and so
   * do the slots of another function's pending call when this one never
   * reached the driver. */
  if (called ? rc != SQL_STILL_EXECUTING : stmt->asyn_on == 0)
    _duzavo_FreeStmtVars(stmt);
  if (err >= 0) {
    PUSHSQLERR(stmt, err);
    return SQL_ERROR;
  }
  return _duzavo_cata_state_tr(stmt, d.fn, rc);
}

}  // namespace

/* The driver's functions, by the arguments around the names. */
typedef SQLRETURN SQL_API names3_fn(SQLHSTMT, SQLPOINTER, SQLSMALLINT,
                                    SQLPOINTER, SQLSMALLINT, SQLPOINTER,
                                    SQLSMALLINT);
typedef SQLRETURN SQL_API names4_fn(SQLHSTMT, SQLPOINTER, SQLSMALLINT,
                                    SQLPOINTER, SQLSMALLINT, SQLPOINTER,
                                    SQLSMALLINT, SQLPOINTER, SQLSMALLINT);
typedef SQLRETURN SQL_API names6_fn(SQLHSTMT, SQLPOINTER, SQLSMALLINT,
                                    SQLPOINTER, SQLSMALLINT, SQLPOINTER,
                                    SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                                    SQLPOINTER, SQLSMALLINT, SQLPOINTER,
                                    SQLSMALLINT);
typedef SQLRETURN SQL_API special_fn(SQLHSTMT, SQLUSMALLINT, SQLPOINTER,
                                     SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                                     SQLPOINTER, SQLSMALLINT, SQLUSMALLINT,
                                     SQLUSMALLINT);
typedef SQLRETURN SQL_API statistics_fn(SQLHSTMT, SQLPOINTER, SQLSMALLINT,
                                        SQLPOINTER, SQLSMALLINT, SQLPOINTER,
                                        SQLSMALLINT, SQLUSMALLINT,
                                        SQLUSMALLINT);
typedef SQLRETURN SQL_API typeinfo_fn(SQLHSTMT, SQLSMALLINT);

/* Calls of the three plain name shapes. */
static SQLRETURN call3(dm_hstmt_t *stmt, void *proc, const cata_name *n) {
  return dm_stmt_invoke<names3_fn>(stmt, proc, n[0].text, n[0].len, n[1].text,
                                   n[1].len, n[2].text, n[2].len);
}

static SQLRETURN call4(dm_hstmt_t *stmt, void *proc, const cata_name *n) {
  return dm_stmt_invoke<names4_fn>(stmt, proc, n[0].text, n[0].len, n[1].text,
                                   n[1].len, n[2].text, n[2].len, n[3].text,
                                   n[3].len);
}

static SQLRETURN call6(dm_hstmt_t *stmt, void *proc, const cata_name *n) {
  return dm_stmt_invoke<names6_fn>(stmt, proc, n[0].text, n[0].len, n[1].text,
                                   n[1].len, n[2].text, n[2].len, n[3].text,
                                   n[3].len, n[4].text, n[4].len, n[5].text,
                                   n[5].len);
}

/* The body of a function whose driver call is one of the plain shapes. */
template <SQLRETURN (*CALL)(dm_hstmt_t *, void *, const cata_name *)>
static SQLRETURN names_body(dm_hstmt_t *stmt, const cata_desc &d,
                            cata_name *names, char mode) {
  return cata_body(
      stmt, d, names, nullptr, mode,
      [stmt](void *proc, cata_name *n) { return CALL(stmt, proc, n); });
}

/* ------------------------------------------------------------------------
 * The bodies.
 * --------------------------------------------------------------------- */

SQLRETURN SQLTables_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                             SQLSMALLINT catalog_len, SQLPOINTER schema,
                             SQLSMALLINT schema_len, SQLPOINTER table,
                             SQLSMALLINT table_len, SQLPOINTER type,
                             SQLSMALLINT type_len, char mode) {
  cata_name n[4] = {{catalog, catalog_len}, {schema, schema_len},
                    {table, table_len}, {type, type_len}};
  return names_body<call4>(stmt, kTables, n, mode);
}

SQLRETURN SQLColumns_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                              SQLSMALLINT catalog_len, SQLPOINTER schema,
                              SQLSMALLINT schema_len, SQLPOINTER table,
                              SQLSMALLINT table_len, SQLPOINTER column,
                              SQLSMALLINT column_len, char mode) {
  cata_name n[4] = {{catalog, catalog_len}, {schema, schema_len},
                    {table, table_len}, {column, column_len}};
  return names_body<call4>(stmt, kColumns, n, mode);
}

SQLRETURN SQLColumnPrivileges_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                       SQLSMALLINT catalog_len,
                                       SQLPOINTER schema,
                                       SQLSMALLINT schema_len,
                                       SQLPOINTER table,
                                       SQLSMALLINT table_len,
                                       SQLPOINTER column,
                                       SQLSMALLINT column_len, char mode) {
  cata_name n[4] = {{catalog, catalog_len}, {schema, schema_len},
                    {table, table_len}, {column, column_len}};
  return names_body<call4>(stmt, kColumnPrivileges, n, mode);
}

SQLRETURN SQLProcedureColumns_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                       SQLSMALLINT catalog_len,
                                       SQLPOINTER schema,
                                       SQLSMALLINT schema_len,
                                       SQLPOINTER proc, SQLSMALLINT proc_len,
                                       SQLPOINTER column,
                                       SQLSMALLINT column_len, char mode) {
  cata_name n[4] = {{catalog, catalog_len}, {schema, schema_len},
                    {proc, proc_len}, {column, column_len}};
  return names_body<call4>(stmt, kProcedureColumns, n, mode);
}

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
                                  SQLSMALLINT fk_table_len, char mode) {
  cata_name n[6] = {{pk_catalog, pk_catalog_len}, {pk_schema, pk_schema_len},
                    {pk_table, pk_table_len},     {fk_catalog, fk_catalog_len},
                    {fk_schema, fk_schema_len},   {fk_table, fk_table_len}};
  return names_body<call6>(stmt, kForeignKeys, n, mode);
}

SQLRETURN SQLPrimaryKeys_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                  SQLSMALLINT catalog_len, SQLPOINTER schema,
                                  SQLSMALLINT schema_len, SQLPOINTER table,
                                  SQLSMALLINT table_len, char mode) {
  cata_name n[3] = {
      {catalog, catalog_len}, {schema, schema_len}, {table, table_len}};
  return names_body<call3>(stmt, kPrimaryKeys, n, mode);
}

SQLRETURN SQLProcedures_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                 SQLSMALLINT catalog_len, SQLPOINTER schema,
                                 SQLSMALLINT schema_len, SQLPOINTER proc,
                                 SQLSMALLINT proc_len, char mode) {
  cata_name n[3] = {
      {catalog, catalog_len}, {schema, schema_len}, {proc, proc_len}};
  return names_body<call3>(stmt, kProcedures, n, mode);
}

SQLRETURN SQLTablePrivileges_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                      SQLSMALLINT catalog_len,
                                      SQLPOINTER schema,
                                      SQLSMALLINT schema_len,
                                      SQLPOINTER table,
                                      SQLSMALLINT table_len, char mode) {
  cata_name n[3] = {
      {catalog, catalog_len}, {schema, schema_len}, {table, table_len}};
  return names_body<call3>(stmt, kTablePrivileges, n, mode);
}

SQLRETURN SQLSpecialColumns_Internal(dm_hstmt_t *stmt, SQLUSMALLINT id_type,
                                     SQLPOINTER catalog,
                                     SQLSMALLINT catalog_len,
                                     SQLPOINTER schema,
                                     SQLSMALLINT schema_len,
                                     SQLPOINTER table, SQLSMALLINT table_len,
                                     SQLUSMALLINT scope,
                                     SQLUSMALLINT nullable, char mode) {
  cata_name n[3] = {
      {catalog, catalog_len}, {schema, schema_len}, {table, table_len}};
  const SQLUSMALLINT opts[3] = {id_type, scope, nullable};
  return cata_body(stmt, kSpecialColumns, n, opts, mode,
                   [&](void *proc, cata_name *c) {
                     return dm_stmt_invoke<special_fn>(
                         stmt, proc, id_type, c[0].text, c[0].len, c[1].text,
                         c[1].len, c[2].text, c[2].len, scope, nullable);
                   });
}

SQLRETURN SQLStatistics_Internal(dm_hstmt_t *stmt, SQLPOINTER catalog,
                                 SQLSMALLINT catalog_len, SQLPOINTER schema,
                                 SQLSMALLINT schema_len, SQLPOINTER table,
                                 SQLSMALLINT table_len, SQLUSMALLINT unique,
                                 SQLUSMALLINT reserved, char mode) {
  cata_name n[3] = {
      {catalog, catalog_len}, {schema, schema_len}, {table, table_len}};
  const SQLUSMALLINT opts[2] = {unique, reserved};
  return cata_body(stmt, kStatistics, n, opts, mode,
                   [&](void *proc, cata_name *c) {
                     return dm_stmt_invoke<statistics_fn>(
                         stmt, proc, c[0].text, c[0].len, c[1].text,
                         c[1].len, c[2].text, c[2].len, unique, reserved);
                   });
}

/* No names and no checks of its own: the data type goes to the driver as
 * it is, and the entry has already freed the conversion slots. */
SQLRETURN SQLGetTypeInfo_Internal(dm_hstmt_t *stmt, SQLSMALLINT type,
                                  char mode) {
  (void)mode;
  if (_duzavo_cata_state_ok(stmt, DM_FN_SQLGetTypeInfo) != SQL_SUCCESS)
    return SQL_ERROR;
  void *proc = dm_drv_proc_text(stmt->hdbc, DM_FN_SQLGetTypeInfo);
  if (proc == nullptr) {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  SQLRETURN rc = dm_stmt_invoke<typeinfo_fn>(stmt, proc, type);
  return _duzavo_cata_state_tr(stmt, DM_FN_SQLGetTypeInfo, rc);
}

/* ------------------------------------------------------------------------
 * Entries.
 * --------------------------------------------------------------------- */

/* Parameter lists of N names in the character type C, and their
 * arguments. */
#define CATA_NAMES3(C)                                                  \
  C *name1, SQLSMALLINT len1, C *name2, SQLSMALLINT len2, C *name3,     \
      SQLSMALLINT len3
#define CATA_NAMES4(C) CATA_NAMES3(C), C *name4, SQLSMALLINT len4
#define CATA_NAMES6(C)                                                  \
  CATA_NAMES4(C), C *name5, SQLSMALLINT len5, C *name6, SQLSMALLINT len6
#define CATA_ARGS3 name1, len1, name2, len2, name3, len3
#define CATA_ARGS4 CATA_ARGS3, name4, len4
#define CATA_ARGS6 CATA_ARGS4, name5, len5, name6, len6

/* The three entries of a function whose arguments are the names alone. */
#define CATA_ENTRIES(NAME, N)                                            \
  DM_ENTRIES_AW(NAME, dm_hstmt_t, DM_RELEASED, NAME##_Internal,          \
                (SQLHSTMT hstmt, CATA_NAMES##N(SQLCHAR)),                \
                (SQLHSTMT hstmt, CATA_NAMES##N(SQLWCHAR)),               \
                (hstmt, CATA_ARGS##N))

CATA_ENTRIES(SQLColumnPrivileges, 4)
CATA_ENTRIES(SQLColumns, 4)
CATA_ENTRIES(SQLForeignKeys, 6)
CATA_ENTRIES(SQLPrimaryKeys, 3)
CATA_ENTRIES(SQLProcedureColumns, 4)
CATA_ENTRIES(SQLProcedures, 3)
CATA_ENTRIES(SQLTablePrivileges, 3)
CATA_ENTRIES(SQLTables, 4)

DM_ENTRIES_AW(SQLSpecialColumns, dm_hstmt_t, DM_RELEASED,
              SQLSpecialColumns_Internal,
              (SQLHSTMT hstmt, SQLUSMALLINT id_type, CATA_NAMES3(SQLCHAR),
               SQLUSMALLINT scope, SQLUSMALLINT nullable),
              (SQLHSTMT hstmt, SQLUSMALLINT id_type, CATA_NAMES3(SQLWCHAR),
               SQLUSMALLINT scope, SQLUSMALLINT nullable),
              (hstmt, id_type, CATA_ARGS3, scope, nullable))

DM_ENTRIES_AW(SQLStatistics, dm_hstmt_t, DM_RELEASED, SQLStatistics_Internal,
              (SQLHSTMT hstmt, CATA_NAMES3(SQLCHAR), SQLUSMALLINT unique,
               SQLUSMALLINT reserved),
              (SQLHSTMT hstmt, CATA_NAMES3(SQLWCHAR), SQLUSMALLINT unique,
               SQLUSMALLINT reserved),
              (hstmt, CATA_ARGS3, unique, reserved))

DM_ENTRIES_AW(SQLGetTypeInfo, dm_hstmt_t, DM_RELEASED,
              SQLGetTypeInfo_Internal, (SQLHSTMT hstmt, SQLSMALLINT type),
              (SQLHSTMT hstmt, SQLSMALLINT type), (hstmt, type))
