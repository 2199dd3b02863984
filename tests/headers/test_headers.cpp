// test_headers.cpp - the values, prototypes and export mechanism of the
// public headers, as seen without UNICODE (the C side through values_c.c).
#include <sql.h>
#include <sqlext.h>
#include <sqltypes.h>
#include <sqlucode.h>
#include <odbcinst.h>

#include "header_values.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#ifdef UNICODE
#error "test_headers.cpp is the narrow unit; test_unicode.cpp has UNICODE"
#endif

namespace {

// ---- Prototypes: the 64-bit forms of the standard ----

template <typename F, typename G>
constexpr bool same_type() { return std::is_same<F, G>::value; }

// These checks run at compile time. decltype does not evaluate its operand, so each function needs
// a declaration but no definition to link. Types must match exactly, yet typedefs are transparent:
// a parameter spelled with another name for the same type still passes.
static_assert(same_type<decltype(&SQLBindCol),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER,
                            SQLLEN, SQLLEN *)>(), "SQLBindCol");
// The column size is SQLULEN and the buffer length SQLLEN, both 8 bytes. A 4-byte integer in
// either place would change the calling contract with drivers built for the 64-bit forms.
static_assert(same_type<decltype(&SQLBindParameter),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT,
                            SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER,
                            SQLLEN, SQLLEN *)>(), "SQLBindParameter");
// Eight parameters against the ten of SQLBindParameter: the input/output type and the buffer
// length are absent.
static_assert(same_type<decltype(&SQLBindParam),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT,
                            SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN *)>(),
              "SQLBindParam");
static_assert(same_type<decltype(&SQLSetParam), decltype(&SQLBindParam)>(),
              "SQLSetParam");
// The last parameter is a typed SQLLEN pointer, not SQLPOINTER, so C++ rejects a caller that
// passes the address of a 4-byte integer.
static_assert(same_type<decltype(&SQLColAttribute),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER,
                            SQLSMALLINT, SQLSMALLINT *, SQLLEN *)>(),
              "SQLColAttribute");
// Compared with a function pinned just above, so the full signature is written once and still
// holds for both.
static_assert(same_type<decltype(&SQLColAttributes),
              decltype(&SQLColAttribute)>(), "SQLColAttributes");
// The column size is written through an SQLULEN pointer, so the callee stores 8 bytes; a 4-byte
// variable behind it would have its neighbour overwritten.
static_assert(same_type<decltype(&SQLDescribeCol),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT,
                            SQLSMALLINT *, SQLSMALLINT *, SQLULEN *,
                            SQLSMALLINT *, SQLSMALLINT *)>(), "SQLDescribeCol");
static_assert(same_type<decltype(&SQLDescribeParam),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT *, SQLULEN *,
                            SQLSMALLINT *, SQLSMALLINT *)>(),
              "SQLDescribeParam");
static_assert(same_type<decltype(&SQLExtendedFetch),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLLEN, SQLULEN *,
                            SQLUSMALLINT *)>(), "SQLExtendedFetch");
// The offset is signed, because relative and absolute fetches accept negative rows.
static_assert(same_type<decltype(&SQLFetchScroll),
              SQLRETURN (*)(SQLHSTMT, SQLSMALLINT, SQLLEN)>(),
              "SQLFetchScroll");
static_assert(same_type<decltype(&SQLGetData), decltype(&SQLBindCol)>(),
              "SQLGetData");
static_assert(same_type<decltype(&SQLPutData),
              SQLRETURN (*)(SQLHSTMT, SQLPOINTER, SQLLEN)>(), "SQLPutData");
static_assert(same_type<decltype(&SQLParamData),
              SQLRETURN (*)(SQLHSTMT, SQLPOINTER *)>(), "SQLParamData");
static_assert(same_type<decltype(&SQLRowCount),
              SQLRETURN (*)(SQLHSTMT, SQLLEN *)>(), "SQLRowCount");
static_assert(same_type<decltype(&SQLParamOptions),
              SQLRETURN (*)(SQLHSTMT, SQLULEN, SQLULEN *)>(),
              "SQLParamOptions");
// SQLSETPOSIROW is its own typedef; the value list fixes it as unsigned and 8 bytes wide.
static_assert(same_type<decltype(&SQLSetPos),
              SQLRETURN (*)(SQLHSTMT, SQLSETPOSIROW, SQLUSMALLINT,
                            SQLUSMALLINT)>(), "SQLSetPos");
static_assert(same_type<decltype(&SQLSetScrollOptions),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLLEN, SQLUSMALLINT)>(),
              "SQLSetScrollOptions");
// The value argument carries either a number or the address of a string, so it must be as wide as
// a pointer.
static_assert(same_type<decltype(&SQLSetConnectOption),
              SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLULEN)>(),
              "SQLSetConnectOption");
static_assert(same_type<decltype(&SQLSetStmtOption),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLULEN)>(),
              "SQLSetStmtOption");
static_assert(same_type<decltype(&SQLGetStmtOption),
              SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLPOINTER)>(),
              "SQLGetStmtOption");
static_assert(same_type<decltype(&SQLGetDescRec),
              SQLRETURN (*)(SQLHDESC, SQLSMALLINT, SQLCHAR *, SQLSMALLINT,
                            SQLSMALLINT *, SQLSMALLINT *, SQLSMALLINT *,
                            SQLLEN *, SQLSMALLINT *, SQLSMALLINT *,
                            SQLSMALLINT *)>(), "SQLGetDescRec");
// The length is passed by value here, while SQLGetDescRec returns it through an SQLLEN pointer;
// both have to be 8 bytes wide.
static_assert(same_type<decltype(&SQLSetDescRec),
              SQLRETURN (*)(SQLHDESC, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT,
                            SQLLEN, SQLSMALLINT, SQLSMALLINT, SQLPOINTER,
                            SQLLEN *, SQLLEN *)>(), "SQLSetDescRec");
static_assert(same_type<decltype(&SQLAllocHandleStd),
              decltype(&SQLAllocHandle)>(), "SQLAllocHandleStd");
static_assert(same_type<decltype(&SQLDriverConnect),
              SQLRETURN (*)(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT,
                            SQLCHAR *, SQLSMALLINT, SQLSMALLINT *,
                            SQLUSMALLINT)>(), "SQLDriverConnect");
static_assert(same_type<decltype(&SQLNativeSql),
              SQLRETURN (*)(SQLHDBC, SQLCHAR *, SQLINTEGER, SQLCHAR *,
                            SQLINTEGER, SQLINTEGER *)>(), "SQLNativeSql");
static_assert(same_type<decltype(&SQLGetDiagField),
              SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT,
                            SQLPOINTER, SQLSMALLINT, SQLSMALLINT *)>(),
              "SQLGetDiagField");
static_assert(same_type<decltype(&SQLGetDiagRec),
              SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR *,
                            SQLINTEGER *, SQLCHAR *, SQLSMALLINT,
                            SQLSMALLINT *)>(), "SQLGetDiagRec");

// Installer prototypes, as the standard has them.
static_assert(same_type<decltype(&SQLGetPrivateProfileString),
              int (*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR)>(),
              "SQLGetPrivateProfileString");
// W forms are named outright, so they are checked without UNICODE. The buffer size stays an int as
// in the narrow form; only the string types change.
static_assert(same_type<decltype(&SQLGetPrivateProfileStringW),
              int (*)(LPCWSTR, LPCWSTR, LPCWSTR, LPWSTR, int, LPCWSTR)>(),
              "SQLGetPrivateProfileStringW");
static_assert(same_type<decltype(&SQLWritePrivateProfileString),
              BOOL (*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR)>(),
              "SQLWritePrivateProfileString");
static_assert(same_type<decltype(&SQLGetConfigMode), BOOL (*)(UWORD *)>(),
              "SQLGetConfigMode");
static_assert(same_type<decltype(&SQLSetConfigMode), BOOL (*)(UWORD)>(),
              "SQLSetConfigMode");
// Buffer size and returned length are WORD, so neither can exceed 65535, unlike the int of
// SQLGetPrivateProfileString.
static_assert(same_type<decltype(&SQLReadFileDSN),
              BOOL (*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, WORD, WORD *)>(),
              "SQLReadFileDSN");
static_assert(same_type<decltype(&SQLReadFileDSNW),
              BOOL (*)(LPCWSTR, LPCWSTR, LPCWSTR, LPWSTR, WORD, WORD *)>(),
              "SQLReadFileDSNW");
static_assert(same_type<decltype(&SQLWriteFileDSN),
              BOOL (*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR)>(), "SQLWriteFileDSN");
static_assert(same_type<decltype(&SQLValidDSN), BOOL (*)(LPCSTR)>(),
              "SQLValidDSN");
static_assert(same_type<decltype(&SQLValidDSNW), BOOL (*)(LPCWSTR)>(),
              "SQLValidDSNW");
// Returns SQLRETURN where most installer calls return BOOL, so its result must be read with
// SQL_SUCCEEDED and not as true or false: SQL_SUCCESS is 0.
static_assert(same_type<decltype(&SQLInstallerError),
              SQLRETURN (*)(WORD, DWORD *, LPSTR, WORD, WORD *)>(),
              "SQLInstallerError");
static_assert(same_type<decltype(&SQLPostInstallerError),
              SQLRETURN (*)(DWORD, LPCSTR)>(), "SQLPostInstallerError");
static_assert(same_type<decltype(&SQLInstallDriverEx),
              BOOL (*)(LPCSTR, LPCSTR, LPSTR, WORD, WORD *, WORD,
                       LPDWORD)>(), "SQLInstallDriverEx");
static_assert(same_type<decltype(&SQLGetInstalledDrivers),
              BOOL (*)(LPSTR, WORD, WORD *)>(), "SQLGetInstalledDrivers");
static_assert(same_type<decltype(&SQLConfigDataSource),
              BOOL (*)(HWND, WORD, LPCSTR, LPCSTR)>(), "SQLConfigDataSource");
static_assert(same_type<decltype(&SQLGetKeywordValue),
              BOOL (*)(LPCSTR, LPCSTR, LPSTR, int, int *)>(),
              "SQLGetKeywordValue");
static_assert(same_type<decltype(&SQLSetKeywordValue),
              BOOL (*)(LPCSTR, LPCSTR, LPCSTR)>(), "SQLSetKeywordValue");
// Holds whether the short name is an object-like macro for the SQL name or a function of its own
// with the same type.
static_assert(same_type<decltype(&GetPrivateProfileString),
              decltype(&SQLGetPrivateProfileString)>(),
              "GetPrivateProfileString");
static_assert(same_type<decltype(&WritePrivateProfileString),
              decltype(&SQLWritePrivateProfileString)>(),
              "WritePrivateProfileString");
static_assert(same_type<decltype(&ValidDSN), BOOL (*)(LPCSTR)>(), "ValidDSN");
static_assert(same_type<decltype(&ValidDSNW), BOOL (*)(LPCWSTR)>(),
              "ValidDSNW");

// Every A entry has exactly the type of its plain function.
#define VURI_A_SAME(name) \
    static_assert(same_type<decltype(&name##A), decltype(&name)>(), #name "A");
// In the macro, ## pastes the A before any expansion, so this line compares SQLSetStmtOptionA with
// SQLSetStmtOption. This name and the next have A forms but are not in VURI_W_FUNCTIONS; the rest
// are that list's ODBC names. The macro brings its own semicolon.
VURI_A_SAME(SQLSetStmtOption)
VURI_A_SAME(SQLGetStmtOption)
VURI_A_SAME(SQLConnect)
VURI_A_SAME(SQLDriverConnect)
VURI_A_SAME(SQLBrowseConnect)
VURI_A_SAME(SQLDataSources)
VURI_A_SAME(SQLDrivers)
VURI_A_SAME(SQLGetInfo)
VURI_A_SAME(SQLGetTypeInfo)
VURI_A_SAME(SQLSetConnectOption)
VURI_A_SAME(SQLGetConnectOption)
VURI_A_SAME(SQLPrepare)
VURI_A_SAME(SQLGetCursorName)
VURI_A_SAME(SQLSetCursorName)
VURI_A_SAME(SQLExecDirect)
VURI_A_SAME(SQLNativeSql)
VURI_A_SAME(SQLDescribeCol)
VURI_A_SAME(SQLColAttributes)
VURI_A_SAME(SQLError)
VURI_A_SAME(SQLColumnPrivileges)
VURI_A_SAME(SQLColumns)
VURI_A_SAME(SQLForeignKeys)
VURI_A_SAME(SQLPrimaryKeys)
VURI_A_SAME(SQLProcedureColumns)
VURI_A_SAME(SQLProcedures)
VURI_A_SAME(SQLSpecialColumns)
VURI_A_SAME(SQLStatistics)
VURI_A_SAME(SQLTablePrivileges)
VURI_A_SAME(SQLTables)
VURI_A_SAME(SQLColAttribute)
VURI_A_SAME(SQLGetConnectAttr)
VURI_A_SAME(SQLGetDescField)
VURI_A_SAME(SQLGetDescRec)
VURI_A_SAME(SQLGetDiagField)
VURI_A_SAME(SQLGetDiagRec)
VURI_A_SAME(SQLGetStmtAttr)
VURI_A_SAME(SQLSetConnectAttr)
VURI_A_SAME(SQLSetDescField)
VURI_A_SAME(SQLSetStmtAttr)
#undef VURI_A_SAME

// The plain functions with W forms, written with SQLTCHAR (= SQLCHAR here).
#define VURI_TCHAR_SIG(name, params) \
    static_assert(same_type<decltype(&name), SQLRETURN (*) params>(), #name);
#include "tchar_signatures.h"
#undef VURI_TCHAR_SIG

static_assert(std::is_same<SQLTCHAR, SQLCHAR>::value, "SQLTCHAR narrow");
// The size entry alone would accept any 4-byte integer. In C++ wchar_t is a distinct type, and
// only with it can L"" literals be passed as SQLWCHAR text.
static_assert(std::is_same<SQLWCHAR, wchar_t>::value, "SQLWCHAR is wchar_t");
// Sign and width are checked but not the exact type, so long and long long would both do on this
// platform.
static_assert(std::is_signed<SQLLEN>::value && sizeof(SQLLEN) == 8, "SQLLEN");
static_assert(std::is_unsigned<SQLULEN>::value && sizeof(SQLULEN) == 8,
              "SQLULEN");
static_assert(std::is_same<SQLHANDLE, void *>::value, "SQLHANDLE");
// A signed 16-bit result keeps SQL_ERROR (-1) and SQL_INVALID_HANDLE (-2) negative.
static_assert(std::is_same<SQLRETURN, SQLSMALLINT>::value, "SQLRETURN");

// The C++ counterpart of vuri_header_value, filled in this unit and compared with the C table row
// by row.
struct CppValue {
    const char *expr;
    long long actual;
    long long expected;
};

// #expr keeps the constant's spelling. The casts bring sizes, comparisons and signed codes to one
// type, so the later comparisons do not mix signed and unsigned operands.
#define VURI_CPP_ENTRY(expr, expected) \
    { #expr, static_cast<long long>(expr), static_cast<long long>(expected) },

// The array takes its length from the list, so a new entry in VURI_HEADER_VALUES is tested without
// any change here.
const CppValue cpp_values[] = {
    VURI_HEADER_VALUES(VURI_CPP_ENTRY)
};

#undef VURI_CPP_ENTRY

}  // namespace

TEST(HeaderValues, CppCompilerSeesStandardValues) {
    // EXPECT rather than ASSERT, so one run reports all wrong constants.
    for (const CppValue &v : cpp_values)
        EXPECT_EQ(v.actual, v.expected) << v.expr;
}

TEST(HeaderValues, CCompilerSeesStandardValues) {
    // Starts at zero, so a callee that leaves it unset fails the size check below.
    size_t count = 0;
    const vuri_header_value *c = vuri_header_values_c(&count);
    ASSERT_NE(c, nullptr);
    // Must stop the test on a mismatch: the loop uses one index for both tables and would
    // otherwise read past the shorter one.
    ASSERT_EQ(count, sizeof cpp_values / sizeof cpp_values[0]);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(c[i].actual, c[i].expected) << c[i].expr;
        // Confirms that both rows are the same entry; without it the comparison of values could
        // pair different constants.
        EXPECT_STREQ(c[i].expr, cpp_values[i].expr);
        EXPECT_EQ(c[i].actual, cpp_values[i].actual)
            << c[i].expr << " differs between C and C++";
    }
}

TEST(HeaderValues, StringConstants) {
    // Strings cannot go into the shared list, whose entries are converted to long long. This one
    // agrees with the list's ODBCVER of 0x0380.
    EXPECT_STREQ(SQL_SPEC_STRING, "03.80");
    EXPECT_EQ(SQL_SPEC_MAJOR, 3);
    EXPECT_EQ(SQL_SPEC_MINOR, 80);
    EXPECT_STREQ(SQL_ALL_CATALOGS, "%");
    EXPECT_STREQ(SQL_ALL_SCHEMAS, "%");
    EXPECT_STREQ(SQL_ALL_TABLE_TYPES, "%");
    // Only checked for being non-empty, so the default path itself may change.
    EXPECT_GT(std::strlen(SQL_OPT_TRACE_FILE_DEFAULT), 0u);
    EXPECT_NE(std::string(SQL_ODBC_KEYWORDS).find("ABSOLUTE,ACTION,"),
              std::string::npos);
}

TEST(HeaderValues, FuncExistsReadsTheBitOfTheFunction) {
    // 250 words of 16 bits give room for identifiers 0 to 3999. All bits start clear, so only
    // those set below can be reported.
    SQLUSMALLINT supported[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {};
    const unsigned ids[] = {SQL_API_SQLFETCHSCROLL, SQL_API_SQLALLOCHANDLESTD,
                            SQL_API_SQLCONNECT};
    // The upper bits of the identifier choose the word and the low four the bit: 73 is 4 * 16 + 9,
    // so word 4, bit 9. The cast is needed because the OR is computed in a wider type.
    for (unsigned id : ids)
        supported[id >> 4] = static_cast<SQLUSMALLINT>(
            supported[id >> 4] | (1u << (id & 0x000F)));
    for (unsigned id : ids)
        EXPECT_EQ(SQL_FUNC_EXISTS(supported, id), SQL_TRUE) << id;
    // 1022 lies in word 63 like 1021, one bit higher, so a macro that only tested the word for
    // non-zero would fail here.
    EXPECT_EQ(SQL_FUNC_EXISTS(supported, SQL_API_SQLFETCHSCROLL + 1),
              SQL_FALSE);
    // The same trap in word 0, where the bit for SQLConnect is set and the one for SQLCancel is
    // not.
    EXPECT_EQ(SQL_FUNC_EXISTS(supported, SQL_API_SQLCANCEL), SQL_FALSE);
    // 1021 is word 63, bit 13.
    EXPECT_EQ(supported[63], 1u << 13);
}

TEST(HeaderValues, StructLayout) {
    // Six 2-byte fields come first, 6 * 2 = 12, which is already aligned for the 4-byte fraction;
    // the total is the 16 bytes in the value list.
    EXPECT_EQ(offsetof(TIMESTAMP_STRUCT, fraction), 12u);
    // Three single bytes precede the 16-byte value, giving 19 in all with no padding.
    EXPECT_EQ(offsetof(SQL_NUMERIC_STRUCT, val), 3u);
    EXPECT_EQ(offsetof(SQLGUID, Data4), 8u);
    // A 4-byte type and a 2-byte sign end at 6; two bytes of padding bring the union to 8.
    EXPECT_EQ(offsetof(SQL_INTERVAL_STRUCT, intval), 8u);
}

// VURI_XSTR expands the name and #name does not, so the strings differ exactly when a header has
// mapped the name.
#define VURI_CPP_PLAIN(name) \
    EXPECT_STREQ(VURI_XSTR(name), #name) << "mapped without UNICODE";

TEST(HeaderUnicode, PlainNamesStayPlainWithoutUnicode) {
    // No semicolon follows, because each expansion ends with its own.
    VURI_W_FUNCTIONS(VURI_CPP_PLAIN)
    EXPECT_EQ(SQL_C_TCHAR, SQL_C_CHAR);
    EXPECT_EQ(sizeof(SQLTCHAR), 1u);
}

#undef VURI_CPP_PLAIN

// The export mechanism: a module built with -fvisibility=hidden exports
// the functions whose prototypes it includes, and nothing else.
TEST(HeaderVisibility, PrototypesExportUnderHiddenVisibility) {
    // RTLD_NOW resolves function references at load time, so an unresolved one fails here with a
    // message. RTLD_LOCAL keeps the module's ODBC names from serving libraries loaded later.
    void *module = dlopen(VURI_HEADER_VISIBILITY_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // A sample across the headers: core, extended, W, A and installer prototypes, so a header that
    // lacks the export marking shows up by name.
    const char *exported[] = {"SQLCancel", "SQLBindParameter", "SQLConnectW",
                              "SQLTablesA", "SQLGetConfigMode"};
    for (const char *name : exported)
        EXPECT_NE(dlsym(module, name), nullptr) << name << " not exported";
    // The counter-check: it fails if the module was built without hidden visibility, in which case
    // the lookups above would prove nothing.
    EXPECT_EQ(dlsym(module, "vuri_visibility_helper"), nullptr)
        << "a function without a public prototype was exported";
    dlclose(module);
}
