/*
 * Decoders.cpp - the ODBC codes of the traced calls, each shown as its
 * number and its standard name: attributes, options, field identifiers,
 * fetch orientations, completion types and the other coded arguments.
 *
 * Every decoder is one row of TRACE_DECODER_TABLE: its name table, its
 * label, the width at which it takes the code, and the text shown for a
 * code its table lacks.  A 16-bit decoder looks only at the low 16 bits of
 * what it is given and prints the code as that 16-bit value, signed or
 * unsigned as its row says, so 65535 and -1 are the same code to a signed
 * one.  There is no range check beyond the table: a code between listed
 * ones, negative or beyond the last entry gets the fallback text.
 */
#include "tracefmt.h"

namespace {

/* The width at which a decoder reads its code. */
enum trace_width { kU16, kS16, kS32 };

// Narrows the code to the width its decoder reads, then widens it to long, which can hold unsigned
// and signed 16-bit results alike. With 65537 both 16-bit widths give 1, because the bits above
// the low 16 are dropped. With -1, kU16 gives 65535 while kS16 and kS32 give -1.
long code_at(trace_width width, SQLINTEGER code) {
  switch (width) {
    // The cast discards the upper bits and the return zero-extends, so the result lies in 0 to
    // 65535. A table with negative codes can't be matched on them at this width.
    case kU16:
      return (SQLUSMALLINT)code;
    // The return sign-extends the low 16 bits, so a negative code that arrived zero-extended gets
    // its sign back: 65529 becomes -7, which kTypeInfoTypes lists as SQL_BIT.
    case kS16:
      return (SQLSMALLINT)code;
    // kS32 lands here and keeps the full value, so 65536 stays 65536 instead of wrapping to 0 and
    // picking up the name of code 0.
    default:
      return code;
  }
}

/* The codes and names, as the ODBC standard defines them. */
static const trace_name kConnAttrs[] = {
    {101, "SQL_ATTR_ACCESS_MODE"}, {102, "SQL_ATTR_AUTOCOMMIT"},
    {103, "SQL_ATTR_LOGIN_TIMEOUT"}, {104, "SQL_ATTR_TRACE"},
    {105, "SQL_ATTR_TRACEFILE"}, {106, "SQL_ATTR_TRANSLATE_LIB"},
    {107, "SQL_ATTR_TRANSLATE_OPTION"}, {108, "SQL_ATTR_TXN_ISOLATION"},
    {109, "SQL_ATTR_CURRENT_CATALOG"}, {110, "SQL_ATTR_ODBC_CURSORS"},
    {111, "SQL_ATTR_QUIET_MODE"}, {112, "SQL_ATTR_PACKET_SIZE"},
    {113, "SQL_ATTR_CONNECTION_TIMEOUT"},
    {114, "SQL_ATTR_DISCONNECT_BEHAVIOR"}, {1207, "SQL_ATTR_ENLIST_IN_DTC"},
    {1208, "SQL_ATTR_ENLIST_IN_XA"}, {1209, "SQL_ATTR_CONNECTION_DEAD"},
    {10001, "SQL_ATTR_AUTO_IPD"}, {10014, "SQL_ATTR_METADATA_ID"},
};

// Codes 0 to 12 are statement options: ODBC 2 lets them be set on a connection as defaults for its
// statements. They repeat kStmtOptions entry for entry, so a change to one table belongs in the
// other too. Codes 101 to 112 share their numbers with kConnAttrs but carry the older names: 109
// is SQL_CURRENT_QUALIFIER here and SQL_ATTR_CURRENT_CATALOG there.
static const trace_name kConnOptions[] = {
    {0, "SQL_QUERY_TIMEOUT"}, {1, "SQL_MAX_ROWS"}, {2, "SQL_NOSCAN"},
    {3, "SQL_MAX_LENGTH"}, {4, "SQL_ASYNC_ENABLE"}, {5, "SQL_BIND_TYPE"},
    {6, "SQL_CURSOR_TYPE"}, {7, "SQL_CONCURRENCY"}, {8, "SQL_KEYSET_SIZE"},
    {9, "SQL_ROWSET_SIZE"}, {10, "SQL_SIMULATE_CURSOR"},
    {11, "SQL_RETRIEVE_DATA"}, {12, "SQL_USE_BOOKMARKS"},
    {101, "SQL_ACCESS_MODE"}, {102, "SQL_AUTOCOMMIT"},
    {103, "SQL_LOGIN_TIMEOUT"}, {104, "SQL_OPT_TRACE"},
    {105, "SQL_OPT_TRACEFILE"}, {106, "SQL_TRANSLATE_DLL"},
    {107, "SQL_TRANSLATE_OPTION"}, {108, "SQL_TXN_ISOLATION"},
    {109, "SQL_CURRENT_QUALIFIER"}, {110, "SQL_ODBC_CURSORS"},
    {111, "SQL_QUIET_MODE"}, {112, "SQL_PACKET_SIZE"},
};

// A number has meaning only within its own table: 10001 is SQL_ATTR_OUTPUT_NTS here but
// SQL_ATTR_AUTO_IPD in kConnAttrs. Merging the two would make one of the names unreachable or
// wrong.
static const trace_name kEnvAttrs[] = {
    {200, "SQL_ATTR_ODBC_VERSION"}, {201, "SQL_ATTR_CONNECTION_POOLING"},
    {202, "SQL_ATTR_CP_MATCH"}, {10001, "SQL_ATTR_OUTPUT_NTS"},
};

// The codes -2 and -1 need a signed width in the decoder's row, since kU16 would turn them into
// 65534 and 65535. Code 9 is not listed here and gets the fallback text, while kStmtOptions names
// it SQL_ROWSET_SIZE.
static const trace_name kStmtAttrs[] = {
    {-2, "SQL_ATTR_CURSOR_SENSITIVITY"}, {-1, "SQL_ATTR_CURSOR_SCROLLABLE"},
    {0, "SQL_ATTR_QUERY_TIMEOUT"}, {1, "SQL_ATTR_MAX_ROWS"},
    {2, "SQL_ATTR_NOSCAN"}, {3, "SQL_ATTR_MAX_LENGTH"},
    {4, "SQL_ATTR_ASYNC_ENABLE"}, {5, "SQL_ATTR_ROW_BIND_TYPE"},
    {6, "SQL_ATTR_CURSOR_TYPE"}, {7, "SQL_ATTR_CONCURRENCY"},
    {8, "SQL_ATTR_KEYSET_SIZE"}, {10, "SQL_ATTR_SIMULATE_CURSOR"},
    {11, "SQL_ATTR_RETRIEVE_DATA"}, {12, "SQL_ATTR_USE_BOOKMARKS"},
    {14, "SQL_ATTR_ROW_NUMBER"}, {15, "SQL_ATTR_ENABLE_AUTO_IPD"},
    {16, "SQL_ATTR_FETCH_BOOKMARK_PTR"},
    {17, "SQL_ATTR_PARAM_BIND_OFFSET_PTR"}, {18, "SQL_ATTR_PARAM_BIND_TYPE"},
    {19, "SQL_ATTR_PARAM_OPERATION_PTR"}, {20, "SQL_ATTR_PARAM_STATUS_PTR"},
    {21, "SQL_ATTR_PARAMS_PROCESSED_PTR"}, {22, "SQL_ATTR_PARAMSET_SIZE"},
    {23, "SQL_ATTR_ROW_BIND_OFFSET_PTR"}, {24, "SQL_ATTR_ROW_OPERATION_PTR"},
    {25, "SQL_ATTR_ROW_STATUS_PTR"}, {26, "SQL_ATTR_ROWS_FETCHED_PTR"},
    {27, "SQL_ATTR_ROW_ARRAY_SIZE"}, {10010, "SQL_ATTR_APP_ROW_DESC"},
    {10011, "SQL_ATTR_APP_PARAM_DESC"}, {10012, "SQL_ATTR_IMP_ROW_DESC"},
    {10013, "SQL_ATTR_IMP_PARAM_DESC"},
};

// The ODBC 2 names for numbers that kStmtAttrs mostly lists as well: 5 is SQL_BIND_TYPE here and
// SQL_ATTR_ROW_BIND_TYPE there.
static const trace_name kStmtOptions[] = {
    {0, "SQL_QUERY_TIMEOUT"}, {1, "SQL_MAX_ROWS"}, {2, "SQL_NOSCAN"},
    {3, "SQL_MAX_LENGTH"}, {4, "SQL_ASYNC_ENABLE"}, {5, "SQL_BIND_TYPE"},
    {6, "SQL_CURSOR_TYPE"}, {7, "SQL_CONCURRENCY"}, {8, "SQL_KEYSET_SIZE"},
    {9, "SQL_ROWSET_SIZE"}, {10, "SQL_SIMULATE_CURSOR"},
    {11, "SQL_RETRIEVE_DATA"}, {12, "SQL_USE_BOOKMARKS"},
};

// Holds all the fields of kColAttr3Fields plus those that exist only on a descriptor, such as the
// array, bind and pointer fields.
static const trace_name kDescFields[] = {
    {2, "SQL_DESC_CONCISE_TYPE"}, {6, "SQL_DESC_DISPLAY_SIZE"},
    {8, "SQL_DESC_UNSIGNED"}, {9, "SQL_DESC_FIXED_PREC_SCALE"},
    {10, "SQL_DESC_UPDATABLE"}, {11, "SQL_DESC_AUTO_UNIQUE_VALUE"},
    {12, "SQL_DESC_CASE_SENSITIVE"}, {13, "SQL_DESC_SEARCHABLE"},
    {14, "SQL_DESC_TYPE_NAME"}, {15, "SQL_DESC_TABLE_NAME"},
    {16, "SQL_DESC_SCHEMA_NAME"}, {17, "SQL_DESC_CATALOG_NAME"},
    {18, "SQL_DESC_LABEL"}, {20, "SQL_DESC_ARRAY_SIZE"},
    {21, "SQL_DESC_ARRAY_STATUS_PTR"}, {22, "SQL_DESC_BASE_COLUMN_NAME"},
    {23, "SQL_DESC_BASE_TABLE_NAME"}, {24, "SQL_DESC_BIND_OFFSET_PTR"},
    {25, "SQL_DESC_BIND_TYPE"}, {26, "SQL_DESC_DATETIME_INTERVAL_PRECISION"},
    {27, "SQL_DESC_LITERAL_PREFIX"}, {28, "SQL_DESC_LITERAL_SUFFIX"},
    {29, "SQL_DESC_LOCAL_TYPE_NAME"}, {30, "SQL_DESC_MAXIMUM_SCALE"},
    {31, "SQL_DESC_MINIMUM_SCALE"}, {32, "SQL_DESC_NUM_PREC_RADIX"},
    {33, "SQL_DESC_PARAMETER_TYPE"}, {34, "SQL_DESC_ROWS_PROCESSED_PTR"},
    {35, "SQL_DESC_ROWVER"}, {1001, "SQL_DESC_COUNT"},
    {1002, "SQL_DESC_TYPE"}, {1003, "SQL_DESC_LENGTH"},
    {1004, "SQL_DESC_OCTET_LENGTH_PTR"}, {1005, "SQL_DESC_PRECISION"},
    {1006, "SQL_DESC_SCALE"}, {1007, "SQL_DESC_DATETIME_INTERVAL_CODE"},
    {1008, "SQL_DESC_NULLABLE"}, {1009, "SQL_DESC_INDICATOR_PTR"},
    {1010, "SQL_DESC_DATA_PTR"}, {1011, "SQL_DESC_NAME"},
    {1012, "SQL_DESC_UNNAMED"}, {1013, "SQL_DESC_OCTET_LENGTH"},
    {1099, "SQL_DESC_ALLOC_TYPE"},
};

// Covers the same 28 fields as kFieldClasses in ColAttribute.cpp. A field added only here would
// have a name, but class_of would still return kNone for it and its value would be shown
// undecoded.
static const trace_name kColAttr3Fields[] = {
    {2, "SQL_DESC_CONCISE_TYPE"}, {6, "SQL_DESC_DISPLAY_SIZE"},
    {8, "SQL_DESC_UNSIGNED"}, {9, "SQL_DESC_FIXED_PREC_SCALE"},
    {10, "SQL_DESC_UPDATABLE"}, {11, "SQL_DESC_AUTO_UNIQUE_VALUE"},
    {12, "SQL_DESC_CASE_SENSITIVE"}, {13, "SQL_DESC_SEARCHABLE"},
    {14, "SQL_DESC_TYPE_NAME"}, {15, "SQL_DESC_TABLE_NAME"},
    {16, "SQL_DESC_SCHEMA_NAME"}, {17, "SQL_DESC_CATALOG_NAME"},
    {18, "SQL_DESC_LABEL"}, {22, "SQL_DESC_BASE_COLUMN_NAME"},
    {23, "SQL_DESC_BASE_TABLE_NAME"}, {27, "SQL_DESC_LITERAL_PREFIX"},
    {28, "SQL_DESC_LITERAL_SUFFIX"}, {29, "SQL_DESC_LOCAL_TYPE_NAME"},
    {32, "SQL_DESC_NUM_PREC_RADIX"}, {1001, "SQL_DESC_COUNT"},
    {1002, "SQL_DESC_TYPE"}, {1003, "SQL_DESC_LENGTH"},
    {1005, "SQL_DESC_PRECISION"}, {1006, "SQL_DESC_SCALE"},
    {1008, "SQL_DESC_NULLABLE"}, {1011, "SQL_DESC_NAME"},
    {1012, "SQL_DESC_UNNAMED"}, {1013, "SQL_DESC_OCTET_LENGTH"},
};

// The ODBC 2 numbering, which is not interchangeable with kColAttr3Fields: the column count is 0
// here and 1001 there, and the name is 1 here and 1011 there.
static const trace_name kColAttr2Fields[] = {
    {0, "SQL_COLUMN_COUNT"}, {1, "SQL_COLUMN_NAME"}, {2, "SQL_COLUMN_TYPE"},
    {3, "SQL_COLUMN_LENGTH"}, {4, "SQL_COLUMN_PRECISION"},
    {5, "SQL_COLUMN_SCALE"}, {6, "SQL_COLUMN_DISPLAY_SIZE"},
    {7, "SQL_COLUMN_NULLABLE"}, {8, "SQL_COLUMN_UNSIGNED"},
    {9, "SQL_COLUMN_MONEY"}, {10, "SQL_COLUMN_UPDATABLE"},
    {11, "SQL_COLUMN_AUTO_INCREMENT"}, {12, "SQL_COLUMN_CASE_SENSITIVE"},
    {13, "SQL_COLUMN_SEARCHABLE"}, {14, "SQL_COLUMN_TYPE_NAME"},
    {15, "SQL_COLUMN_TABLE_NAME"}, {16, "SQL_COLUMN_OWNER_NAME"},
    {17, "SQL_COLUMN_QUALIFIER_NAME"}, {18, "SQL_COLUMN_LABEL"},
};

// The first three codes are negative, so the row needs a signed width: read as kU16, -1249 would
// become 64287 and miss the table.
static const trace_name kDiagFields[] = {
    {-1249, "SQL_DIAG_CURSOR_ROW_COUNT"}, {-1248, "SQL_DIAG_ROW_NUMBER"},
    {-1247, "SQL_DIAG_COLUMN_NUMBER"}, {1, "SQL_DIAG_RETURNCODE"},
    {2, "SQL_DIAG_NUMBER"}, {3, "SQL_DIAG_ROW_COUNT"},
    {4, "SQL_DIAG_SQLSTATE"}, {5, "SQL_DIAG_NATIVE"},
    {6, "SQL_DIAG_MESSAGE_TEXT"}, {7, "SQL_DIAG_DYNAMIC_FUNCTION"},
    {8, "SQL_DIAG_CLASS_ORIGIN"}, {9, "SQL_DIAG_SUBCLASS_ORIGIN"},
    {10, "SQL_DIAG_CONNECTION_NAME"}, {11, "SQL_DIAG_SERVER_NAME"},
    {12, "SQL_DIAG_DYNAMIC_FUNCTION_CODE"},
};

// Codes 9 and 10 also stand for SQL_DATE and SQL_TIME in ODBC 2, but one number can show only one
// name, so such a request appears as SQL_DATETIME or SQL_INTERVAL.
static const trace_name kTypeInfoTypes[] = {
    {-11, "SQL_GUID"}, {-10, "SQL_WLONGVARCHAR"}, {-9, "SQL_WVARCHAR"},
    {-8, "SQL_WCHAR"}, {-7, "SQL_BIT"}, {-6, "SQL_TINYINT"},
    {-5, "SQL_BIGINT"}, {-4, "SQL_LONGVARBINARY"}, {-3, "SQL_VARBINARY"},
    {-2, "SQL_BINARY"}, {-1, "SQL_LONGVARCHAR"}, {0, "SQL_ALL_TYPES"},
    {1, "SQL_CHAR"}, {2, "SQL_NUMERIC"}, {3, "SQL_DECIMAL"},
    {4, "SQL_INTEGER"}, {5, "SQL_SMALLINT"}, {6, "SQL_FLOAT"},
    {7, "SQL_REAL"}, {8, "SQL_DOUBLE"}, {9, "SQL_DATETIME"},
    {10, "SQL_INTERVAL"}, {11, "SQL_TIMESTAMP"}, {12, "SQL_VARCHAR"},
    {91, "SQL_TYPE_DATE"}, {92, "SQL_TYPE_TIME"}, {93, "SQL_TYPE_TIMESTAMP"},
};

// The numbering skips 7, which therefore gets the fallback text.
static const trace_name kFetchTypes[] = {
    {1, "SQL_FETCH_NEXT"}, {2, "SQL_FETCH_FIRST"}, {3, "SQL_FETCH_LAST"},
    {4, "SQL_FETCH_PRIOR"}, {5, "SQL_FETCH_ABSOLUTE"},
    {6, "SQL_FETCH_RELATIVE"}, {8, "SQL_FETCH_BOOKMARK"},
};

// Serves SQLDataSources and SQLDrivers through TRACE_LIST. It stays apart from kFetchTypes because
// 31 and 32 apply only to listing, and 3, SQL_FETCH_LAST there, is not a direction here.
static const trace_name kDirections[] = {
    {1, "SQL_FETCH_NEXT"}, {2, "SQL_FETCH_FIRST"},
    {31, "SQL_FETCH_FIRST_USER"}, {32, "SQL_FETCH_FIRST_SYSTEM"},
};

static const trace_name kFreeStmtOptions[] = {
    {0, "SQL_CLOSE"}, {1, "SQL_DROP"}, {2, "SQL_UNBIND"},
    {3, "SQL_RESET_PARAMS"},
};

// SQLTransact and SQLEndTran share the decoder for completion codes, so a change to its names
// shows in both traces.
static const trace_name kTranCompletions[] = {
    {0, "SQL_COMMIT"}, {1, "SQL_ROLLBACK"},
};

static const trace_name kDriverCompletions[] = {
    {0, "SQL_DRIVER_NOPROMPT"}, {1, "SQL_DRIVER_COMPLETE"},
    {2, "SQL_DRIVER_PROMPT"}, {3, "SQL_DRIVER_COMPLETE_REQUIRED"},
};

static const trace_name kSetPosOperations[] = {
    {0, "SQL_POSITION"}, {1, "SQL_REFRESH"}, {2, "SQL_UPDATE"},
    {3, "SQL_DELETE"}, {4, "SQL_ADD"}, {5, "SQL_UPDATE_BY_BOOKMARK"},
    {6, "SQL_DELETE_BY_BOOKMARK"}, {7, "SQL_FETCH_BY_BOOKMARK"},
};

static const trace_name kSetPosLocks[] = {
    {0, "SQL_LOCK_NO_CHANGE"}, {1, "SQL_LOCK_EXCLUSIVE"},
    {2, "SQL_LOCK_UNLOCK"},
};

static const trace_name kScrollConcurrency[] = {
    {1, "SQL_CONCUR_READ_ONLY"}, {2, "SQL_CONCUR_LOCK"},
    {3, "SQL_CONCUR_ROWVER"}, {4, "SQL_CONCUR_VALUES"},
};

static const trace_name kStatsUnique[] = {
    {0, "SQL_INDEX_UNIQUE"}, {1, "SQL_INDEX_ALL"},
};

static const trace_name kStatsAccuracy[] = {
    {0, "SQL_QUICK"}, {1, "SQL_ENSURE"},
};

// Numbering starts at 1, so a zero identifier type gets the fallback text.
static const trace_name kSpecialColumnTypes[] = {
    {1, "SQL_BEST_ROWID"}, {2, "SQL_ROWVER"},
};

static const trace_name kSpecialColumnScopes[] = {
    {0, "SQL_SCOPE_CURROW"}, {1, "SQL_SCOPE_TRANSACTION"},
    {2, "SQL_SCOPE_SESSION"},
};

// Lists just the two values a caller may request. SQL_NULLABLE_UNKNOWN is an answer about a
// column, and appears in kNullableNames in ColAttribute.cpp.
static const trace_name kSpecialColumnNulls[] = {
    {0, "SQL_NO_NULLS"}, {1, "SQL_NULLABLE"},
};

}  // namespace

// The narrowed c feeds both the printed number and the lookup, so the two can't disagree: a kU16
// row over kTranCompletions given 65537 prints 1 with SQL_ROLLBACK. Casting c back to SQLINTEGER
// loses nothing, as code_at never returns a value outside that range.
#define TRACE_DEFINE_DECODER(NAME, TABLE, LABEL, WIDTH, FALLBACK)       \
  void NAME(SQLINTEGER code) {                                          \
    long c = code_at(WIDTH, code);                                      \
    trace_line_code(LABEL, c, trace_name_of(TABLE, (SQLINTEGER)c, FALLBACK)); \
  }
// Expands to one function per row, outside the unnamed namespace so that the tracers in other
// files can link to it. The tables a row names must be defined above this point.
TRACE_DECODER_TABLE(TRACE_DEFINE_DECODER)
#undef TRACE_DEFINE_DECODER
