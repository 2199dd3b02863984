// api_handles.cpp - handle validation across every entry, and the names
// libvuri.so exports.
#include <dlfcn.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/fixture.h"

namespace {

using vuri_test::DiagStates;

// One entry called with a handle of the type it takes.  Later modules add
// a row for each entry they build.
struct EntryCase {
  std::string name;
  SQLSMALLINT takes;
  std::function<SQLRETURN(SQLHANDLE)> call;
};

SQLRETURN DiagRecA(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6], msg[64];
  return SQLGetDiagRecA(type, h, 1, state, nullptr, msg, sizeof msg, nullptr);
}
SQLRETURN DiagRecW(SQLSMALLINT type, SQLHANDLE h) {
  SQLWCHAR state[6], msg[64];
  return SQLGetDiagRecW(type, h, 1, state, nullptr, msg, 64, nullptr);
}
SQLRETURN DiagFieldA(SQLSMALLINT type, SQLHANDLE h) {
  SQLINTEGER n;
  return SQLGetDiagFieldA(type, h, 0, SQL_DIAG_NUMBER, &n, 0, nullptr);
}
SQLRETURN DiagFieldW(SQLSMALLINT type, SQLHANDLE h) {
  SQLINTEGER n;
  return SQLGetDiagFieldW(type, h, 0, SQL_DIAG_NUMBER, &n, 0, nullptr);
}
SQLRETURN ErrorA(SQLHENV e, SQLHDBC c, SQLHSTMT s) {
  SQLCHAR state[6], msg[64];
  return SQLErrorA(e, c, s, state, nullptr, msg, sizeof msg, nullptr);
}
SQLRETURN ErrorW(SQLHENV e, SQLHDBC c, SQLHSTMT s) {
  SQLWCHAR state[6], msg[64];
  return SQLErrorW(e, c, s, state, nullptr, msg, 64, nullptr);
}

std::vector<EntryCase> Entries() {
  std::vector<EntryCase> v = {
      {"SQLFreeEnv", SQL_HANDLE_ENV, [](SQLHANDLE h) { return SQLFreeEnv(h); }},
      {"SQLSetEnvAttr", SQL_HANDLE_ENV,
       [](SQLHANDLE h) {
         return SQLSetEnvAttr(h, SQL_ATTR_CP_MATCH, (SQLPOINTER)1, 0);
       }},
      {"SQLGetEnvAttr", SQL_HANDLE_ENV,
       [](SQLHANDLE h) {
         SQLINTEGER v;
         return SQLGetEnvAttr(h, SQL_ATTR_ODBC_VERSION, &v, 0, nullptr);
       }},
      {"SQLAllocHandle(DBC)", SQL_HANDLE_ENV,
       [](SQLHANDLE h) {
         SQLHANDLE out = nullptr;
         return SQLAllocHandle(SQL_HANDLE_DBC, h, &out);
       }},
      {"SQLAllocHandleStd(DBC)", SQL_HANDLE_ENV,
       [](SQLHANDLE h) {
         SQLHANDLE out = nullptr;
         return SQLAllocHandleStd(SQL_HANDLE_DBC, h, &out);
       }},
      {"SQLAllocHandle(STMT)", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         SQLHANDLE out = nullptr;
         return SQLAllocHandle(SQL_HANDLE_STMT, h, &out);
       }},
      {"SQLAllocHandle(DESC)", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         SQLHANDLE out = nullptr;
         return SQLAllocHandle(SQL_HANDLE_DESC, h, &out);
       }},
      {"SQLError(env)", SQL_HANDLE_ENV,
       [](SQLHANDLE h) { return ErrorA(h, nullptr, nullptr); }},
      {"SQLErrorW(env)", SQL_HANDLE_ENV,
       [](SQLHANDLE h) { return ErrorW(h, nullptr, nullptr); }},
      {"SQLError(dbc)", SQL_HANDLE_DBC,
       [](SQLHANDLE h) { return ErrorA(nullptr, h, nullptr); }},
      {"SQLErrorW(stmt)", SQL_HANDLE_STMT,
       [](SQLHANDLE h) { return ErrorW(nullptr, nullptr, h); }},
      {"SQLAllocConnect", SQL_HANDLE_ENV,
       [](SQLHANDLE h) {
         SQLHDBC out = nullptr;
         return SQLAllocConnect(h, &out);
       }},
      {"SQLDataSources", SQL_HANDLE_ENV,
       [](SQLHANDLE h) {
         return SQLDataSources(h, SQL_FETCH_FIRST, nullptr, 0, nullptr,
                               nullptr, 0, nullptr);
       }},
      {"SQLDriversW", SQL_HANDLE_ENV,
       [](SQLHANDLE h) {
         SQLWCHAR n[8];
         return SQLDriversW(h, SQL_FETCH_FIRST, n, 8, nullptr, n, 8, nullptr);
       }},
      {"SQLGetInfoW", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         SQLWCHAR v[16];
         return SQLGetInfoW(h, SQL_DM_VER, v, sizeof v, nullptr);
       }},
      {"SQLGetFunctions", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         SQLUSMALLINT v;
         return SQLGetFunctions(h, SQL_API_SQLDATASOURCES, &v);
       }},
      {"SQLTablesW", SQL_HANDLE_STMT,
       [](SQLHANDLE h) {
         return SQLTablesW(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
       }},
      {"SQLGetTypeInfo", SQL_HANDLE_STMT,
       [](SQLHANDLE h) { return SQLGetTypeInfo(h, SQL_ALL_TYPES); }},
      {"SQLFetchScroll", SQL_HANDLE_STMT,
       [](SQLHANDLE h) { return SQLFetchScroll(h, SQL_FETCH_NEXT, 0); }},
      {"SQLGetData", SQL_HANDLE_STMT,
       [](SQLHANDLE h) {
         char b[4];
         return SQLGetData(h, 1, SQL_C_CHAR, b, sizeof b, nullptr);
       }},
      {"SQLParamData", SQL_HANDLE_STMT,
       [](SQLHANDLE h) {
         SQLPOINTER token = nullptr;
         return SQLParamData(h, &token);
       }},
      {"SQLPutData", SQL_HANDLE_STMT,
       [](SQLHANDLE h) { return SQLPutData(h, nullptr, SQL_NULL_DATA); }},
      {"SQLDescribeColW", SQL_HANDLE_STMT,
       [](SQLHANDLE h) {
         return SQLDescribeColW(h, 1, nullptr, 0, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
       }},
      {"SQLConnect", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         return SQLConnect(h, (SQLCHAR *)"DS", SQL_NTS, nullptr, 0, nullptr, 0);
       }},
      {"SQLConnectW", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         return SQLConnectW(h, (SQLWCHAR *)L"DS", SQL_NTS, nullptr, 0, nullptr, 0);
       }},
      {"SQLDisconnect", SQL_HANDLE_DBC, [](SQLHANDLE h) { return SQLDisconnect(h); }},
      {"SQLTransact(dbc)", SQL_HANDLE_DBC,
       [](SQLHANDLE h) { return SQLTransact(nullptr, h, SQL_COMMIT); }},
      {"SQLTransact(env)", SQL_HANDLE_ENV,
       [](SQLHANDLE h) { return SQLTransact(h, nullptr, SQL_COMMIT); }},
      {"SQLEndTran(dbc)", SQL_HANDLE_DBC,
       [](SQLHANDLE h) { return SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT); }},
      {"SQLEndTran(env)", SQL_HANDLE_ENV,
       [](SQLHANDLE h) { return SQLEndTran(SQL_HANDLE_ENV, h, SQL_ROLLBACK); }},
      {"SQLSetStmtAttr", SQL_HANDLE_STMT,
       [](SQLHANDLE h) { return SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, (SQLPOINTER)1, 0); }},
      {"SQLGetStmtAttrW", SQL_HANDLE_STMT,
       [](SQLHANDLE h) {
         SQLHDESC d;
         return SQLGetStmtAttrW(h, SQL_ATTR_APP_ROW_DESC, &d, 0, nullptr);
       }},
      {"SQLFreeConnect", SQL_HANDLE_DBC, [](SQLHANDLE h) { return SQLFreeConnect(h); }},
      {"SQLNativeSqlA", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         SQLCHAR out[8];
         SQLINTEGER len;
         return SQLNativeSqlA(h, (SQLCHAR *)"x", SQL_NTS, out, 8, &len);
       }},
      {"SQLNativeSqlW", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         SQLWCHAR out[8];
         SQLINTEGER len;
         return SQLNativeSqlW(h, (SQLWCHAR *)L"x", SQL_NTS, out, 8, &len);
       }},
      {"SQLSetConnectOption", SQL_HANDLE_DBC,
       [](SQLHANDLE h) { return SQLSetConnectOption(h, SQL_AUTOCOMMIT, 1); }},
      {"SQLGetConnectOptionW", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         SQLULEN v;
         return SQLGetConnectOptionW(h, SQL_AUTOCOMMIT, &v);
       }},
      {"SQLSetConnectAttrA", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         return SQLSetConnectAttrA(h, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)1, 0);
       }},
      {"SQLGetConnectAttrW", SQL_HANDLE_DBC,
       [](SQLHANDLE h) {
         SQLWCHAR v[16];
         SQLINTEGER len;
         return SQLGetConnectAttrW(h, SQL_ATTR_CURRENT_CATALOG, v, sizeof v, &len);
       }},
  };
  for (SQLSMALLINT type : {SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT,
                           SQL_HANDLE_DESC}) {
    std::string t = std::to_string(type);
    v.push_back({"SQLFreeHandle " + t, type,
                 [type](SQLHANDLE h) { return SQLFreeHandle(type, h); }});
    v.push_back({"SQLGetDiagRecA " + t, type,
                 [type](SQLHANDLE h) { return DiagRecA(type, h); }});
    v.push_back({"SQLGetDiagRecW " + t, type,
                 [type](SQLHANDLE h) { return DiagRecW(type, h); }});
    v.push_back({"SQLGetDiagFieldA " + t, type,
                 [type](SQLHANDLE h) { return DiagFieldA(type, h); }});
    v.push_back({"SQLGetDiagFieldW " + t, type,
                 [type](SQLHANDLE h) { return DiagFieldW(type, h); }});
  }
  return v;
}

class HandleTest : public vuri_test::ConfigFixture {};

// NULL, a live handle of another type, a freed handle, and memory that
// only looks like a record of the right type: each is SQL_INVALID_HANDLE,
// and no record appears on any live handle.
TEST_F(HandleTest, InvalidHandlesEverywhere) {
  SQLHENV live = SQL_NULL_HENV, freed = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &live));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &freed));
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, freed));

  for (const EntryCase &e : Entries()) {
    SCOPED_TRACE(e.name);
    // A forged record: the right type tag in front, nothing registered.
    alignas(16) unsigned char forged[512] = {0};
    int32_t tag = e.takes;
    memcpy(forged, &tag, sizeof tag);
    unsigned char before[sizeof forged];
    memcpy(before, forged, sizeof forged);

    std::vector<SQLHANDLE> bad = {nullptr, forged};
    if (e.takes != SQL_HANDLE_ENV) bad.push_back(live);
    if (e.takes == SQL_HANDLE_ENV) bad.push_back(freed);
    for (SQLHANDLE h : bad) EXPECT_EQ(SQL_INVALID_HANDLE, e.call(h));
    EXPECT_EQ(0, memcmp(before, forged, sizeof forged));
    EXPECT_TRUE(DiagStates(SQL_HANDLE_ENV, live).empty());
  }
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, live));
}

// ---------------------------------------------------------------------
// Exported names.  kPending rows are functions not built yet: their
// modules flip them to kBuilt.
// ---------------------------------------------------------------------
enum State { kBuilt, kPending };
struct Export {
  const char *name;
  State state;
};
const Export kExports[] = {
    {"SQLAllocEnv", kBuilt},
    {"SQLAllocConnect", kBuilt},
    {"SQLConnect", kBuilt},
    {"SQLDriverConnect", kBuilt},
    {"SQLBrowseConnect", kBuilt},
    {"SQLDataSources", kBuilt},
    {"SQLDrivers", kBuilt},
    {"SQLGetInfo", kBuilt},
    {"SQLGetFunctions", kBuilt},
    {"SQLGetTypeInfo", kBuilt},
    {"SQLSetConnectOption", kBuilt},
    {"SQLGetConnectOption", kBuilt},
    {"SQLSetStmtOption", kBuilt},
    {"SQLGetStmtOption", kBuilt},
    {"SQLAllocStmt", kBuilt},
    {"SQLPrepare", kBuilt},
    {"SQLBindParameter", kBuilt},
    {"SQLParamOptions", kBuilt},
    {"SQLGetCursorName", kBuilt},
    {"SQLSetCursorName", kBuilt},
    {"SQLSetScrollOptions", kBuilt},
    {"SQLSetParam", kBuilt},
    {"SQLExecute", kBuilt},
    {"SQLExecDirect", kBuilt},
    {"SQLNativeSql", kBuilt},
    {"SQLDescribeParam", kBuilt},
    {"SQLNumParams", kBuilt},
    {"SQLParamData", kBuilt},
    {"SQLPutData", kBuilt},
    {"SQLRowCount", kBuilt},
    {"SQLNumResultCols", kBuilt},
    {"SQLDescribeCol", kBuilt},
    {"SQLColAttributes", kBuilt},
    {"SQLBindCol", kBuilt},
    {"SQLFetch", kBuilt},
    {"SQLExtendedFetch", kBuilt},
    {"SQLGetData", kBuilt},
    {"SQLSetPos", kBuilt},
    {"SQLMoreResults", kBuilt},
    {"SQLError", kBuilt},
    {"SQLColumnPrivileges", kBuilt},
    {"SQLColumns", kBuilt},
    {"SQLForeignKeys", kBuilt},
    {"SQLPrimaryKeys", kBuilt},
    {"SQLProcedureColumns", kBuilt},
    {"SQLProcedures", kBuilt},
    {"SQLSpecialColumns", kBuilt},
    {"SQLStatistics", kBuilt},
    {"SQLTablePrivileges", kBuilt},
    {"SQLTables", kBuilt},
    {"SQLFreeStmt", kBuilt},
    {"SQLCancel", kBuilt},
    {"SQLTransact", kBuilt},
    {"SQLDisconnect", kBuilt},
    {"SQLFreeConnect", kBuilt},
    {"SQLFreeEnv", kBuilt},
    {"SQLAllocHandle", kBuilt},
    {"SQLBindParam", kBuilt},
    {"SQLBulkOperations", kBuilt},
    {"SQLCloseCursor", kBuilt},
    {"SQLColAttribute", kBuilt},
    {"SQLCopyDesc", kBuilt},
    {"SQLEndTran", kBuilt},
    {"SQLFetchScroll", kBuilt},
    {"SQLFreeHandle", kBuilt},
    {"SQLGetConnectAttr", kBuilt},
    {"SQLGetDescField", kBuilt},
    {"SQLGetDescRec", kBuilt},
    {"SQLGetDiagField", kBuilt},
    {"SQLGetDiagRec", kBuilt},
    {"SQLGetEnvAttr", kBuilt},
    {"SQLGetStmtAttr", kBuilt},
    {"SQLSetConnectAttr", kBuilt},
    {"SQLSetDescField", kBuilt},
    {"SQLSetDescRec", kBuilt},
    {"SQLSetEnvAttr", kBuilt},
    {"SQLSetStmtAttr", kBuilt},
    {"SQLConnectW", kBuilt},
    {"SQLDriverConnectW", kBuilt},
    {"SQLBrowseConnectW", kBuilt},
    {"SQLDataSourcesW", kBuilt},
    {"SQLDriversW", kBuilt},
    {"SQLGetInfoW", kBuilt},
    {"SQLGetTypeInfoW", kBuilt},
    {"SQLSetConnectOptionW", kBuilt},
    {"SQLGetConnectOptionW", kBuilt},
    {"SQLPrepareW", kBuilt},
    {"SQLGetCursorNameW", kBuilt},
    {"SQLSetCursorNameW", kBuilt},
    {"SQLExecDirectW", kBuilt},
    {"SQLNativeSqlW", kBuilt},
    {"SQLDescribeColW", kBuilt},
    {"SQLColAttributesW", kBuilt},
    {"SQLErrorW", kBuilt},
    {"SQLColumnPrivilegesW", kBuilt},
    {"SQLColumnsW", kBuilt},
    {"SQLForeignKeysW", kBuilt},
    {"SQLPrimaryKeysW", kBuilt},
    {"SQLProcedureColumnsW", kBuilt},
    {"SQLProceduresW", kBuilt},
    {"SQLSpecialColumnsW", kBuilt},
    {"SQLStatisticsW", kBuilt},
    {"SQLTablePrivilegesW", kBuilt},
    {"SQLTablesW", kBuilt},
    {"SQLColAttributeW", kBuilt},
    {"SQLGetConnectAttrW", kBuilt},
    {"SQLGetDescFieldW", kBuilt},
    {"SQLGetDescRecW", kBuilt},
    {"SQLGetDiagFieldW", kBuilt},
    {"SQLGetDiagRecW", kBuilt},
    {"SQLGetStmtAttrW", kBuilt},
    {"SQLSetConnectAttrW", kBuilt},
    {"SQLSetDescFieldW", kBuilt},
    {"SQLSetStmtAttrW", kBuilt},
    {"SQLSetStmtOptionA", kBuilt},
    {"SQLGetStmtOptionA", kBuilt},
    {"SQLConnectA", kBuilt},
    {"SQLDriverConnectA", kBuilt},
    {"SQLBrowseConnectA", kBuilt},
    {"SQLDataSourcesA", kBuilt},
    {"SQLDriversA", kBuilt},
    {"SQLGetInfoA", kBuilt},
    {"SQLGetTypeInfoA", kBuilt},
    {"SQLSetConnectOptionA", kBuilt},
    {"SQLGetConnectOptionA", kBuilt},
    {"SQLPrepareA", kBuilt},
    {"SQLGetCursorNameA", kBuilt},
    {"SQLSetCursorNameA", kBuilt},
    {"SQLExecDirectA", kBuilt},
    {"SQLNativeSqlA", kBuilt},
    {"SQLDescribeColA", kBuilt},
    {"SQLColAttributesA", kBuilt},
    {"SQLErrorA", kBuilt},
    {"SQLColumnPrivilegesA", kBuilt},
    {"SQLColumnsA", kBuilt},
    {"SQLForeignKeysA", kBuilt},
    {"SQLPrimaryKeysA", kBuilt},
    {"SQLProcedureColumnsA", kBuilt},
    {"SQLProceduresA", kBuilt},
    {"SQLSpecialColumnsA", kBuilt},
    {"SQLStatisticsA", kBuilt},
    {"SQLTablePrivilegesA", kBuilt},
    {"SQLTablesA", kBuilt},
    {"SQLColAttributeA", kBuilt},
    {"SQLGetConnectAttrA", kBuilt},
    {"SQLGetDescFieldA", kBuilt},
    {"SQLGetDescRecA", kBuilt},
    {"SQLGetDiagFieldA", kBuilt},
    {"SQLGetDiagRecA", kBuilt},
    {"SQLGetStmtAttrA", kBuilt},
    {"SQLSetConnectAttrA", kBuilt},
    {"SQLSetDescFieldA", kBuilt},
    {"SQLSetStmtAttrA", kBuilt},
    {"SQLAllocHandleStd", kBuilt},
};

// Internal functions and data that must stay hidden.
const char *const kHidden[] = {
    "SQLAllocEnv_Internal", "SQLAllocHandle_Internal", "SQLFreeEnv_Internal",
    "SQLSetEnvAttr_Internal", "SQLGetEnvAttr_Internal",
    "SQLGetDiagRec_Internal", "SQLGetDiagField_Internal", "_duzavo_sqlerror",
    "_duzavo_pushsqlerr", "_duzavo_popsqlerr", "_duzavo_handle_register",
    "_duzavo_handle_type", "_duzavo_post_error", "_duzavo_getproc",
    "_SQLFreeHandle_ENV", "Init_Vuri", "Done_Vuri", "duzavo_global_lock",
    "odbcapi_symtab", "sqlerrmsg_tab", "sqlerrhd", "_vuri_env_counter",
    "SQLConnect_Internal", "SQLFreeConnect_Internal", "_duzavo_driverload",
    "_duzavo_dllopen", "_duzavo_drvopt_store",
    "SQLDataSources_Internal", "SQLGetInfo_Internal", "FunctionNumbers",
    "SQLTables_Internal", "_duzavo_cata_state_ok",
    "SQLFetch_Internal", "_duzavo_ExtendedFetch", "_duzavo_NumResultCols",
    "SQLGetData_Internal", "_duzavo_map_sql_type",
    "SQLParamData_Internal", "SQLPutData_Internal", "SQLDescribeParam_Internal",
};

TEST(ExportTest, BuiltEntriesExportedInternalsHidden) {
  void *lib = dlopen(VURI_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  EXPECT_EQ(154u, sizeof kExports / sizeof kExports[0]);
  for (const Export &e : kExports) {
    if (e.state == kBuilt) {
      EXPECT_NE(nullptr, dlsym(lib, e.name)) << e.name << " not exported";
    }
  }
  for (const char *name : kHidden)
    EXPECT_EQ(nullptr, dlsym(lib, name)) << name << " is exported";
  dlclose(lib);
}

}  // namespace
