/*
 * Info.cpp - the tracer of SQLGetInfo and the display of its information
 * types and values.
 *
 * Every known information type has a class: text, 16-bit or 32-bit
 * number, bit mask or enumeration.  After a successful call the value is
 * shown as its class calls for: the text, the number, one name line per
 * set bit, or the name of the enumerated value.  The _mask_ tables name
 * the bits and values; in a bit-mask table entry 0 names the value zero
 * and entry i names bit i-1, in an enumeration table entry v names the
 * value v.
 */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "tracefmt.h"
#include "tracer_sigs.h"
#include "unicode.h"
#include "vuri.h"

namespace {

/* kHandle: a driver handle, a 32-bit number in the tables of old but as
 * wide as a pointer here (SQLLEN), so that it is shown whole. */
enum info_class { kText, kNumber16, kNumber32, kHandle, kBitMask, kEnum16, kEnum32 };

// One row of kInfoTypes, which tells _trace_getinfo how to label an information type and how to
// read its value buffer. A wrong class makes the tracer read the wrong number of bytes from the
// application's buffer, so cls has to agree with what a driver writes for that code.
struct info_type {
  // The number the application passes to SQLGetInfo; find_info_type compares nothing else.
  SQLUSMALLINT code;
  // Printed in the trace as it stands, beside the code.
  const char *name;
  // Selects the case in _trace_getinfo and with it the width of the read: 2 bytes for the 16-bit
  // classes, 4 for the 32-bit ones and for masks, the size of an SQLLEN for handles.
  info_class cls;
  // Must not be NULL for a kBitMask row, since show_mask takes entry 0 without a test when the
  // value is zero. The text and number rows hold NULL.
  const char *const *mask; /* bit masks and enumerations */
  // The count includes entry 0, so a bit-mask table of nmask entries names the bits 0 to nmask-2;
  // whatever lies past the end is shown as UNKNOWN.
  size_t nmask;
};

}  // namespace

/* ---------------------------------------------------------------------
** The names of bits and values
*/

static const char *const _mask_SQL_CONCAT_NULL_BEHAVIOR[] = {
    "SQL_CB_NULL", "SQL_CB_NON_NULL",
};

// A bit mask: 0x3 gives two lines, SQL_FN_CVT_CONVERT for bit 0 and SQL_FN_CVT_CAST for bit 1.
static const char *const _mask_SQL_CONVERT_FUNCTIONS[] = {
    "SQL_FN_CVT_UNKNOWN", "SQL_FN_CVT_CONVERT", "SQL_FN_CVT_CAST",
};

// Shared by the 24 SQL_CONVERT_ rows that stand for a source type: the row names the type
// converted from, the bits name the types converted to. For 0x101 bits 0 and 8 select entries 1
// and 9, SQL_CVT_CHAR and SQL_CVT_VARCHAR. The last entry, 24, names bit 23. A change here alters
// the display of all those rows.
static const char *const _mask_CONVERT[] = {
    "SQL_CVT_UNKNOWN", "SQL_CVT_CHAR", "SQL_CVT_NUMERIC", "SQL_CVT_DECIMAL",
    "SQL_CVT_INTEGER", "SQL_CVT_SMALLINT", "SQL_CVT_FLOAT", "SQL_CVT_REAL",
    "SQL_CVT_DOUBLE", "SQL_CVT_VARCHAR", "SQL_CVT_LONGVARCHAR",
    "SQL_CVT_BINARY", "SQL_CVT_VARBINARY", "SQL_CVT_BIT", "SQL_CVT_TINYINT",
    "SQL_CVT_BIGINT", "SQL_CVT_DATE", "SQL_CVT_TIME", "SQL_CVT_TIMESTAMP",
    "SQL_CVT_LONGVARBINARY", "SQL_CVT_INTERVAL_YEAR_MONTH",
    "SQL_CVT_INTERVAL_DAY_TIME", "SQL_CVT_WCHAR", "SQL_CVT_WLONGVARCHAR",
    "SQL_CVT_WVARCHAR",
};

// An enumeration shared by the commit and the rollback row. Entry 0 is a real answer here, not a
// placeholder for "nothing set".
static const char *const _mask_CURSOR_BEHAVIOR[] = {
    "SQL_CB_DELETE", "SQL_CB_CLOSE", "SQL_CB_PRESERVE",
};

// Read as a bit mask by both the default level and the supported levels. A default has one bit and
// so gives one line; a set such as 0xA has bits 1 and 3 and gives SQL_TXN_READ_COMMITTED and
// SQL_TXN_SERIALIZABLE.
static const char *const _mask_TXN_ISOLATION[] = {
    "SQL_TXN_UNKNOWN", "SQL_TXN_READ_UNCOMMITTED", "SQL_TXN_READ_COMMITTED",
    "SQL_TXN_REPEATABLE_READ", "SQL_TXN_SERIALIZABLE", "SQL_TXN_VERSIONING",
};

// The order of the names is the order of the bits: 0x80 is bit 7 and selects entry 8,
// SQL_FD_FETCH_BOOKMARK.
static const char *const _mask_SQL_FETCH_DIRECTION[] = {
    "SQL_FD_FETCH_UNKNOWN", "SQL_FD_FETCH_NEXT", "SQL_FD_FETCH_FIRST",
    "SQL_FD_FETCH_LAST", "SQL_FD_FETCH_PRIOR", "SQL_FD_FETCH_ABSOLUTE",
    "SQL_FD_FETCH_RELATIVE", "SQL_FD_FETCH_RESUME", "SQL_FD_FETCH_BOOKMARK",
};

// An enumeration whose real values begin at 1, so entry 0 only fills the place of zero. It serves
// both plain and quoted identifiers; the value 3 gives SQL_IC_SENSITIVE.
static const char *const _mask_IDENTIFIER_CASE[] = {
    "SQL_IC_UNKNOWN", "SQL_IC_UPPER", "SQL_IC_LOWER", "SQL_IC_SENSITIVE",
    "SQL_IC_MIXED",
};

// The 24 names after entry 0 cover bits 0 to 23; 0x800000 selects the last one,
// SQL_FN_NUM_TRUNCATE.
static const char *const _mask_SQL_NUMERIC_FUNCTIONS[] = {
    "SQL_FN_UNKNOWN", "SQL_FN_NUM_ABS", "SQL_FN_NUM_ACOS", "SQL_FN_NUM_ASIN",
    "SQL_FN_NUM_ATAN", "SQL_FN_NUM_ATAN2", "SQL_FN_NUM_CEILING",
    "SQL_FN_NUM_COS", "SQL_FN_NUM_COT", "SQL_FN_NUM_EXP", "SQL_FN_NUM_FLOOR",
    "SQL_FN_NUM_LOG", "SQL_FN_NUM_MOD", "SQL_FN_NUM_SIGN", "SQL_FN_NUM_SIN",
    "SQL_FN_NUM_SQRT", "SQL_FN_NUM_TAN", "SQL_FN_NUM_PI", "SQL_FN_NUM_RAND",
    "SQL_FN_NUM_DEGREES", "SQL_FN_NUM_LOG10", "SQL_FN_NUM_POWER",
    "SQL_FN_NUM_RADIANS", "SQL_FN_NUM_ROUND", "SQL_FN_NUM_TRUNCATE",
};

// An enumeration of levels from 0. Here level 1 is the value 1, unlike in
// _mask_SQL_ODBC_INTERFACE_CONFORMANCE, where it is 2, so the two tables cannot be merged.
static const char *const _mask_SQL_ODBC_API_CONFORMANCE[] = {
    "SQL_OAC_NONE", "SQL_OAC_LEVEL1", "SQL_OAC_LEVEL2",
};

static const char *const _mask_SQL_ODBC_SAG_CLI_CONFORMANCE[] = {
    "SQL_OSCC_NOT_COMPLIANT", "SQL_OSCC_COMPLIANT",
};

// An enumeration; zero means the minimum grammar, which is an answer in its own right.
static const char *const _mask_SQL_ODBC_SQL_CONFORMANCE[] = {
    "SQL_OSC_MINIMUM", "SQL_OSC_CORE", "SQL_OSC_EXTENDED",
};

static const char *const _mask_SQL_SCROLL_CONCURRENCY[] = {
    "SQL_SCCO_UNKNOWN", "SQL_SCCO_READ_ONLY", "SQL_SCCO_LOCK",
    "SQL_SCCO_OPT_ROWVER", "SQL_SCCO_OPT_VALUES",
};

// A bit mask: 0x11 has bits 0 and 4 and gives SQL_SO_FORWARD_ONLY and SQL_SO_STATIC.
static const char *const _mask_SQL_SCROLL_OPTIONS[] = {
    "SQL_SO_UNKNOWN", "SQL_SO_FORWARD_ONLY", "SQL_SO_KEYSET_DRIVEN",
    "SQL_SO_DYNAMIC", "SQL_SO_MIXED", "SQL_SO_STATIC",
};

// For 0x1040 bits 6 and 12 select entries 7 and 13, SQL_FN_STR_LCASE and SQL_FN_STR_UCASE.
// Inserting a name anywhere but at the end would shift the names of all later bits.
static const char *const _mask_SQL_STRING_FUNCTIONS[] = {
    "SQL_FN_STR_UNKNOWN", "SQL_FN_STR_CONCAT", "SQL_FN_STR_INSERT",
    "SQL_FN_STR_LEFT", "SQL_FN_STR_LTRIM", "SQL_FN_STR_LENGTH",
    "SQL_FN_STR_LOCATE", "SQL_FN_STR_LCASE", "SQL_FN_STR_REPEAT",
    "SQL_FN_STR_REPLACE", "SQL_FN_STR_RIGHT", "SQL_FN_STR_RTRIM",
    "SQL_FN_STR_SUBSTRING", "SQL_FN_STR_UCASE", "SQL_FN_STR_ASCII",
    "SQL_FN_STR_CHAR", "SQL_FN_STR_DIFFERENCE", "SQL_FN_STR_LOCATE_2",
    "SQL_FN_STR_SOUNDEX", "SQL_FN_STR_SPACE", "SQL_FN_BIT_LENGTH",
    "SQL_FN_STR_CHAR_LENGTH", "SQL_FN_STR_CARACTER_LENGTH",
    "SQL_FN_STR_OCTET_LENGTH", "SQL_FN_STR_POSITION",
};

static const char *const _mask_SQL_SYSTEM_FUNCTIONS[] = {
    "SQL_FN_SYS_UNKNOWN", "SQL_FN_SYS_USERNAME", "SQL_FN_SYS_DBNAME",
    "SQL_FN_SYS_IFNULL",
};

// For 0x201 bits 0 and 9 select SQL_FN_TD_NOW and SQL_FN_TD_CURTIME.
static const char *const _mask_SQL_TIMEDATE_FUNCTIONS[] = {
    "SQL_FN_TD_UNKNOWN", "SQL_FN_TD_NOW", "SQL_FN_TD_CURDATE",
    "SQL_FN_TD_DAYOFMONTH", "SQL_FN_TD_DAYOFWEEK", "SQL_FN_TD_DAYOFYEAR",
    "SQL_FN_TD_MONTH", "SQL_FN_TD_QUARTER", "SQL_FN_TD_WEEK",
    "SQL_FN_TD_YEAR", "SQL_FN_TD_CURTIME", "SQL_FN_TD_HOUR",
    "SQL_FN_TD_MINUTE", "SQL_FN_TD_SECOND", "SQL_FN_TD_TIMESTAMPADD",
    "SQL_FN_TD_TIMESTAMPDIFF", "SQL_FN_TD_DAYNAME", "SQL_FN_TD_MONTHNAME",
    "SQL_FN_TD_CURRENT_DATE", "SQL_FN_TD_CURRENT_TIME",
    "SQL_FN_TD_CURRENT_TIMESTAMP", "SQL_FN_TD_EXTRACT",
};

// An enumeration, not a mask: 3 is the single answer SQL_TC_DDL_COMMIT and not the sum of
// SQL_TC_DML and SQL_TC_ALL.
static const char *const _mask_SQL_TXN_CAPABLE[] = {
    "SQL_TC_NONE", "SQL_TC_DML", "SQL_TC_ALL", "SQL_TC_DDL_COMMIT",
    "SQL_TC_DDL_IGNORE",
};

static const char *const _mask_SQL_CORRELATION_NAME[] = {
    "SQL_CN_NONE", "SQL_CN_DIFFERENT", "SQL_CN_ANY",
};

static const char *const _mask_SQL_NON_NULLABLE_COLUMNS[] = {
    "SQL_NNC_NULL", "SQL_NNC_NON_NULL",
};

// The two UNKNOWN_BIT entries hold the places of bits that have no name, 2 and 4, counted from 1
// in their text. Without them the later names would slip: 0x8 is bit 3 and has to find
// SQL_AT_ADD_CONSTRAINT at entry 4.
static const char *const _mask_SQL_ALTER_TABLE[] = {
    "SQL_AT_UNKNOWN", "SQL_AT_ADD_COLUMN", "SQL_AT_DROP_COLUMN",
    "SQL_AT_UNKNOWN_BIT_3", "SQL_AT_ADD_CONSTRAINT", "SQL_AT_UNKNOWN_BIT_5",
    "SQL_AT_ADD_COLUMN_SINGLE", "SQL_AT_ADD_COLUMN_DEFAULT",
    "SQL_AT_ADD_COLUMN_COLLATION", "SQL_AT_SET_COLUMN_DEFAULT",
    "SQL_AT_DROP_COLUMN_DEFAULT", "SQL_AT_DROP_COLUMN_CASCADE",
    "SQL_AT_DROP_COLUMN_RESTRICT", "SQL_AT_ADD_TABLE_CONSTRAINT",
    "SQL_AT_DROP_TABLE_CONSTRAINT_CASCADE",
    "SQL_AT_DROP_TABLE_CONSTRAINT_RESTRICT",
    "SQL_AT_CONSTRAINT_NAME_DEFINITION",
    "SQL_AT_CONSTRAINT_INITIALLY_DEFERRED",
    "SQL_AT_CONSTRAINT_INITIALLY_IMMEDIATE", "SQL_AT_CONSTRAINT_DEFERRABLE",
    "SQL_AT_CONSTRAINT_NON_DEFERRABLE",
};

static const char *const _mask_SQL_BOOKMARK_PERSISTENCE[] = {
    "SQL_BP_UNKNOWN", "SQL_BP_CLOSE", "SQL_BP_DELETE", "SQL_BP_DROP",
    "SQL_BP_TRANSACTION", "SQL_BP_UPDATE", "SQL_BP_OTHER_HSTMT",
    "SQL_BP_SCROLL",
};

// A bit mask: 0x3 gives SQL_GD_ANY_COLUMN and SQL_GD_ANY_ORDER on separate lines.
static const char *const _mask_SQL_GETDATA_EXTENSIONS[] = {
    "SQL_GD_UNKNOWN", "SQL_GD_ANY_COLUMN", "SQL_GD_ANY_ORDER", "SQL_GD_BLOCK",
    "SQL_GD_BOUND",
};

// An enumeration: the value 2 is SQL_GB_GROUP_BY_CONTAINS_SELECT alone.
static const char *const _mask_SQL_GROUP_BY[] = {
    "SQL_GB_NOT_SUPPORTED", "SQL_GB_GROUP_BY_EQUALS_SELECT",
    "SQL_GB_GROUP_BY_CONTAINS_SELECT", "SQL_GB_NO_RELATION",
};

static const char *const _mask_SQL_FILE_USAGE[] = {
    "SQL_FILE_NOT_SUPPORTED", "SQL_FILE_TABLE", "SQL_FILE_QUALIFIER",
};

static const char *const _mask_SQL_LOCK_TYPES[] = {
    "SQL_LCK_UNKNOWN", "SQL_LCK_NO_CHANGE", "SQL_LCK_EXCLUSIVE",
    "SQL_LCK_UNLOCK",
};

// An enumeration with a gap: SQL_NC_START is 2 and SQL_NC_END is 4, so entry 3 is a filler that
// keeps SQL_NC_END at its own value.
static const char *const _mask_SQL_NULL_COLLATION[] = {
    "SQL_NC_HIGH", "SQL_NC_LOW", "SQL_NC_START", "UNKNOWN", "SQL_NC_END",
};

static const char *const _mask_SQL_OJ_CAPABILITIES[] = {
    "SQL_OJ_UNKNOWN", "SQL_OJ_LEFT", "SQL_OJ_RIGHT", "SQL_OJ_FULL",
    "SQL_OJ_NESTED", "SQL_OJ_NOT_ORDERED", "SQL_OJ_INNER",
    "SQL_OJ_ALL_COMPARISON_OPS",
};

static const char *const _mask_SQL_POS_OPERATIONS[] = {
    "SQL_POS_UNKNOWN", "SQL_POS_POSITION", "SQL_POS_REFRESH",
    "SQL_POS_UPDATE", "SQL_POS_DELETE", "SQL_POS_ADD",
};

static const char *const _mask_SQL_POSITIONED_STATEMENTS[] = {
    "SQL_PS_UNKNOWN", "SQL_PS_POSITIONED_DELETE", "SQL_PS_POSITIONED_UPDATE",
    "SQL_PS_SELECT_FOR_UPDATE",
};

static const char *const _mask_SQL_STATIC_SENSITIVITY[] = {
    "SQL_SS_UNKNOWN", "SQL_SS_ADDITIONS", "SQL_SS_DELETIONS",
    "SQL_SS_UPDATES",
};

static const char *const _mask_SQL_SUBQUERIES[] = {
    "SQL_SQ_UNKNOWN", "SQL_SQ_COMPARISON", "SQL_SQ_EXISTS", "SQL_SQ_IN",
    "SQL_SQ_QUANTIFIED", "SQL_SQ_CORRELATED_SUBQUERIES",
};

// Shared by the rows for adding and for subtracting timestamps, which report the same set of
// interval bits.
static const char *const _mask_TIMEDATE_INTERVALS[] = {
    "SQL_FN_TSI_UNKNOWN", "SQL_FN_TSI_FRAC_SECOND", "SQL_FN_TSI_SECOND",
    "SQL_FN_TSI_MINUTE", "SQL_FN_TSI_HOUR", "SQL_FN_TSI_DAY",
    "SQL_FN_TSI_WEEK", "SQL_FN_TSI_MONTH", "SQL_FN_TSI_QUARTER",
    "SQL_FN_TSI_YEAR",
};

// A bit mask of two bits: 0x3 names both, while a set bit 2 would ask for entry 3 of a table of
// three and show UNKNOWN.
static const char *const _mask_SQL_UNION[] = {
    "SQL_U_UNION_UNKNOWN", "SQL_U_UNION", "SQL_U_UNION_ALL",
};

static const char *const _mask_SQL_AGGREGATE_FUNCTIONS[] = {
    "SQL_AF_UNKNOWN", "SQL_AF_AVG", "SQL_AF_COUNT", "SQL_AF_MAX",
    "SQL_AF_MIN", "SQL_AF_SUM", "SQL_AF_DISTINCT", "SQL_AF_ALL",
};

static const char *const _mask_SQL_ALTER_DOMAIN[] = {
    "SQL_AD_CONSTRAINT_UNKNOWN", "SQL_AD_CONSTRAINT_NAME_DEFINITION",
    "SQL_AD_ADD_DOMAIN_CONSTRAINT", "SQL_AD_DROP_DOMAIN_CONSTRAINT",
    "SQL_AD_ADD_DOMAIN_DEFAULT", "SQL_AD_DROP_DOMAIN_DEFAULT",
    "SQL_AD_ADD_CONSTRAINT_INITIALLY_DEFERRED",
    "SQL_AD_ADD_CONSTRAINT_INITIALLY_IMMEDIATE",
    "SQL_AD_ADD_CONSTRAINT_DEFERRABLE",
    "SQL_AD_ADD_CONSTRAINT_NON_DEFERRABLE",
};

// An enumeration read as 32 bits; zero, SQL_AM_NONE, is a real answer.
static const char *const _mask_SQL_ASYNC_MODE[] = {
    "SQL_AM_NONE", "SQL_AM_CONNECTION", "SQL_AM_STATEMENT",
};

static const char *const _mask_SQL_BATCH_ROW_COUNT[] = {
    "SQL_BRC_UNKNOWN", "SQL_BRC_PROCEDURES", "SQL_BRC_EXPLICIT",
    "SQL_BRC_ROLLED_UP",
};

static const char *const _mask_SQL_BATCH_SUPPORT[] = {
    "SQL_BS_UNKNOWN", "SQL_BS_SELECT_EXPLICIT", "SQL_BS_ROW_COUNT_EXPLICIT",
    "SQL_BS_SELECT_PROC", "SQL_BS_ROW_COUNT_PROC",
};

// An enumeration read as 16 bits, with 1 for the start and 2 for the end of a qualified name.
static const char *const _mask_SQL_CATALOG_LOCATION[] = {
    "SQL_CL_UNKNOWN", "SQL_CL_START", "SQL_CL_END",
};

static const char *const _mask_SQL_CATALOG_USAGE[] = {
    "SQL_CU_UNKNOWN", "SQL_CU_DML_STATEMENTS", "SQL_CU_PROCEDURE_INVOCATION",
    "SQL_CU_TABLE_DEFINITION", "SQL_CU_INDEX_DEFINITION",
    "SQL_CU_PRIVILEGE_DEFINITION",
};

// Entries 2 to 4 are fillers for bits 1 to 3, numbered in their text by entry and not by bit. They
// put SQL_CA_CONSTRAINT_INITIALLY_DEFERRED at entry 5, where bit 4 (0x10) looks for it.
static const char *const _mask_SQL_CREATE_ASSERTION[] = {
    "SQL_CA_UNKNOWN", "SQL_CA_CREATE_ASSERTION", "SQL_CA_UNKNOWN_BIT 2",
    "SQL_CA_UNKNOWN_BIT 3", "SQL_CA_UNKNOWN_BIT 4",
    "SQL_CA_CONSTRAINT_INITIALLY_DEFERRED",
    "SQL_CA_CONSTRAINT_INITIALLY_IMMEDIATE", "SQL_CA_CONSTRAINT_DEFERRABLE",
    "SQL_CA_CONSTRAINT_NON_DEFERRABLE",
};

static const char *const _mask_SQL_CREATE_CHARACTER_SET[] = {
    "SQL_CSS_UNKNOWN", "SQL_CSS_CREATE_CHARACTER_SET",
    "SQL_CSS_COLLATE_CLAUSE", "SQL_CSS_LIMITED_COLLATION",
};

static const char *const _mask_SQL_CREATE_COLLATION[] = {
    "SQL_CCOL_UNKNOWN", "SQL_CCOL_CREATE_COLLATION",
};

static const char *const _mask_SQL_CREATE_DOMAIN[] = {
    "SQL_CDO_UNKNOWN", "SQL_CDO_CREATE_DOMAIN", "SQL_CDO_DEFAULT",
    "SQL_CDO_CONSTRAINT", "SQL_CDO_COLLATION",
    "SQL_CDO_CONSTRAINT_NAME_DEFINITION",
    "SQL_CDO_CONSTRAINT_INITIALLY_DEFERRED",
    "SQL_CDO_CONSTRAINT_INITIALLY_IMMEDIATE", "SQL_CDO_CONSTRAINT_DEFERRABLE",
    "SQL_CDO_CONSTRAINT_NON_DEFERRABLE",
};

static const char *const _mask_SQL_CREATE_SCHEMA[] = {
    "SQL_CS_UNKNOWN", "SQL_CS_CREATE_SCHEMA", "SQL_CS_AUTHORIZATION",
    "SQL_CS_DEFAULT_CHARACTER_SET",
};

// For 0x9 bits 0 and 3 select SQL_CT_CREATE_TABLE and SQL_CT_GLOBAL_TEMPORARY.
static const char *const _mask_SQL_CREATE_TABLE[] = {
    "SQL_CT_UNKNOWN", "SQL_CT_CREATE_TABLE", "SQL_CT_COMMIT_PRESERVE",
    "SQL_CT_COMMIT_DELETE", "SQL_CT_GLOBAL_TEMPORARY",
    "SQL_CT_LOCAL_TEMPORARY", "SQL_CT_CONSTRAINT_INITIALLY_DEFERRED",
    "SQL_CT_CONSTRAINT_INITIALLY_IMMEDIATE", "SQL_CT_CONSTRAINT_DEFERRABLE",
    "SQL_CT_CONSTRAINT_NON_DEFERRABLE", "SQL_CT_COLUMN_CONSTRAINT",
    "SQL_CT_COLUMN_DEFAULT", "SQL_CT_COLUMN_COLLATION",
    "SQL_CT_TABLE_CONSTRAINT", "SQL_CT_CONSTRAINT_NAME_DEFINITION",
};

static const char *const _mask_SQL_CREATE_TRANSLATION[] = {
    "SQL_CTR_UNKNOWN", "SQL_CTR_CREATE_TRANSLATION",
};

static const char *const _mask_SQL_CREATE_VIEW[] = {
    "SQL_CV_UNKNOWN", "SQL_CV_CREATE_VIEW", "SQL_CV_CHECK_OPTION",
    "SQL_CV_CASCADED", "SQL_CV_LOCAL",
};

// An enumeration read as 32 bits; zero means that the sensitivity is unspecified, not that the
// driver gave no answer.
static const char *const _mask_SQL_CURSOR_SENSITIVITY[] = {
    "SQL_UNSPECIFIED", "SQL_INSENSITIVE", "SQL_SENSITIVE",
};

// The date, time and timestamp literals take bits 0 to 2; the interval literals follow from bit 3,
// so 0x8 gives SQL_DL_SQL92_INTERVAL_YEAR.
static const char *const _mask_SQL_DATETIME_LITERALS[] = {
    "SQL_DL_UNKNOWN", "SQL_DL_SQL92_DATE", "SQL_DL_SQL92_TIME",
    "SQL_DL_SQL92_TIMESTAMP", "SQL_DL_SQL92_INTERVAL_YEAR",
    "SQL_DL_SQL92_INTERVAL_MONTH", "SQL_DL_SQL92_INTERVAL_DAY",
    "SQL_DL_SQL92_INTERVAL_HOUR", "SQL_DL_SQL92_INTERVAL_MINUTE",
    "SQL_DL_SQL92_INTERVAL_SECOND", "SQL_DL_SQL92_INTERVAL_YEAR_TO_MONTH",
    "SQL_DL_SQL92_INTERVAL_DAY_TO_HOUR",
    "SQL_DL_SQL92_INTERVAL_DAY_TO_MINUTE",
    "SQL_DL_SQL92_INTERVAL_DAY_TO_SECOND",
    "SQL_DL_SQL92_INTERVAL_HOUR_TO_MINUTE",
    "SQL_DL_SQL92_INTERVAL_HOUR_TO_SECOND",
    "SQL_DL_SQL92_INTERVAL_MINUTE_TO_SECOND",
};

static const char *const _mask_SQL_DDL_INDEX[] = {
    "SQL_DI_UNKNOWN", "SQL_DI_CREATE_INDEX", "SQL_DI_DROP_INDEX",
};

static const char *const _mask_SQL_DTC_TRANSITION_COST[] = {
    "SQL_DTC_UNKNOWN", "SQL_DTC_ENLIST_EXPENSIVE",
    "SQL_DTC_UNENLIST_EXPENSIVE",
};

static const char *const _mask_SQL_DROP_ASSERTION[] = {
    "SQL_DA_UNKNOWN", "SQL_DA_DROP_ASSERTION",
};

static const char *const _mask_SQL_DROP_CHARACTER_SET[] = {
    "SQL_DCS_UNKNOWN", "SQL_DCS_DROP_CHARACTER_SET",
};

static const char *const _mask_SQL_DROP_COLLATION[] = {
    "SQL_DC_UNKNOWN", "SQL_DC_DROP_COLLATION",
};

static const char *const _mask_SQL_DROP_DOMAIN[] = {
    "SQL_DD_UNKNOWN", "SQL_DD_DROP_DOMAIN", "SQL_DD_RESTRICT",
    "SQL_DD_CASCASE",
};

static const char *const _mask_SQL_DROP_SCHEMA[] = {
    "SQL_DS_UNKNOWN", "SQL_DS_DROP_SCHEMA", "SQL_DS_RESTRICT",
    "SQL_DS_CASCADE",
};

static const char *const _mask_SQL_DROP_TABLE[] = {
    "SQL_DT_UNKNOWN", "SQL_DT_DROP_TABLE", "SQL_DT_RESTRICT",
    "SQL_DT_CASCADE",
};

static const char *const _mask_SQL_DROP_TRANSLATION[] = {
    "SQL_DTR_UNKNOWN", "SQL_DTR_DROP_TRANSLATION",
};

static const char *const _mask_SQL_DROP_VIEW[] = {
    "SQL_DV_UNKNOWN", "SQL_DV_DROP_TABLE", "SQL_DV_RESTRICT",
    "SQL_DV_CASCADE",
};

// Shared by the ATTRIBUTES1 rows of the dynamic, forward-only, keyset and static cursors. Entries
// 5 and 6 fill the places of the unnamed bits 4 and 5, so that bit 6 (0x40) finds
// SQL_CA1_LOCK_NO_CHANGE at entry 7.
static const char *const _mask_CURSOR_ATTRIBUTES1[] = {
    "SQL_CA1_UNKNOWN", "SQL_CA1_NEXT", "SQL_CA1_ABSOLUTE", "SQL_CA1_RELATIVE",
    "SQL_CA1_BOOKMARK", "SQL_CA1_UNKNOWN_BIT 5", "SQL_CA1_UNKNOWN_BIT 6",
    "SQL_CA1_LOCK_NO_CHANGE", "SQL_CA1_LOCK_EXCLUSIVE", "SQL_CA1_LOCK_UNLOCK",
    "SQL_CA1_POS_POSITION", "SQL_CA1_POS_UPDATE", "SQL_CA1_POS_DELETE",
    "SQL_CA1_POS_REFRESH", "SQL_CA1_POSITIONED_UPDATE",
    "SQL_CA1_POSITIONED_DELETE", "SQL_CA1_SELECT_FOR_UPDATE",
    "SQL_CA1_BULK_ADD", "SQL_CA1_BULK_UPDATE_BY_BOOKMARK",
    "SQL_CA1_BULK_DELETE_BY_BOOKMARK", "SQL_CA1_BULK_FETCH_BY_BOOKMARK",
};

// The ATTRIBUTES2 counterpart, shared by the same four cursor types. Its bits have no gap: 0x1000
// is bit 12 and selects entry 13, SQL_CA2_CRC_EXACT.
static const char *const _mask_CURSOR_ATTRIBUTES2[] = {
    "SQL_CA2_UNKNOWN", "SQL_CA2_READ_ONLY_CONCURRENCY",
    "SQL_CA2_LOCK_CONCURRENCY", "SQL_CA2_OPT_ROWVER_CONCURRENCY",
    "SQL_CA2_OPT_VALUES_CONCURRENCY", "SQL_CA2_SENSITIVITY_ADDITIONS",
    "SQL_CA2_SENSITIVITY_DELETIONS", "SQL_CA2_SENSITIVITY_UPDATES",
    "SQL_CA2_MAX_ROWS_SELECT", "SQL_CA2_MAX_ROWS_INSERT",
    "SQL_CA2_MAX_ROWS_DELETE", "SQL_CA2_MAX_ROWS_UPDATE",
    "SQL_CA2_MAX_ROWS_CATALOG", "SQL_CA2_CRC_EXACT",
    "SQL_CA2_CRC_APPROXIMATE", "SQL_CA2_SIMULATE_NON_UNIQUE",
    "SQL_CA2_SIMULATE_TRY_UNIQUE", "SQL_CA2_SIMULATE_UNIQUE",
};

// A bit mask, so a driver that supports both keywords answers 0x3 and gets two lines.
static const char *const _mask_SQL_INDEX_KEYWORDS[] = {
    "SQL_IK_NONE", "SQL_IK_ASC", "SQL_IK_DESC",
};

static const char *const _mask_SQL_INFO_SCHEMA_VIEWS[] = {
    "SQL_ISV_UNKNOWN", "SQL_ISV_ASSERTIONS", "SQL_ISV_CHARACTER_SETS",
    "SQL_ISV_CHECK_CONSTRAINTS", "SQL_ISV_COLLATIONS",
    "SQL_ISV_COLUMN_DOMAIN_USAGE", "SQL_ISV_COLUMN_PRIVILEGES",
    "SQL_ISV_COLUMNS", "SQL_ISV_CONSTRAINT_COLUMN_USAGE",
    "SQL_ISV_CONSTRAINT_TABLE_USAGE", "SQL_ISV_DOMAIN_CONSTRAINTS",
    "SQL_ISV_DOMAINS", "SQL_ISV_KEY_COLUMN_USAGE",
    "SQL_ISV_REFERENTIAL_CONSTRAINTS", "SQL_ISV_SCHEMATA",
    "SQL_ISV_SQL_LANGUAGES", "SQL_ISV_TABLE_CONSTRAINTS",
    "SQL_ISV_TABLE_PRIVILEGES", "SQL_ISV_TABLES", "SQL_ISV_TRANSLATIONS",
    "SQL_ISV_USAGE_PRIVILEGES", "SQL_ISV_VIEW_COLUMN_USAGE",
    "SQL_ISV_VIEW_TABLE_USAGE", "SQL_ISV_VIEWS",
};

static const char *const _mask_SQL_INSERT_STATEMENT[] = {
    "SQL_IS_UNKNOWN", "SQL_IS_INSERT_LITERALS", "SQL_IS_INSERT_SEARCHED",
    "SQL_IS_SELECT_INTO",
};

// An enumeration read as 32 bits, whose values begin at 1 with the core level; the value 2 gives
// SQL_OAC_LEVEL1.
static const char *const _mask_SQL_ODBC_INTERFACE_CONFORMANCE[] = {
    "SQL_OIC_UNKNOWN", "SQL_OAC_CORE", "SQL_OAC_LEVEL1", "SQL_OAC_LEVEL2",
};

static const char *const _mask_SQL_PARAM_ARRAY_ROW_COUNTS[] = {
    "SQL_PARC_UNKNOWN", "SQL_PARC_BATCH", "SQL_PARC_NOBATCH",
};

// An enumeration: 3 is SQL_PAS_NO_SELECT and not the two batch names together, which is what a
// reading as a bit mask would show.
static const char *const _mask_SQL_PARAM_ARRAY_SELECTS[] = {
    "SQL_PAS_UNKNOWN", "SQL_PAS_BATCH", "SQL_PAS_NO_BATCH",
    "SQL_PAS_NO_SELECT",
};

// A bit mask whose bits stand for the same kinds of statement, in the same order, as those of
// _mask_SQL_CATALOG_USAGE.
static const char *const _mask_SQL_SCHEMA_USAGE[] = {
    "SQL_SU_UNKNOWN", "SQL_SU_DML_STATEMENTS", "SQL_SU_PROCEDURE_INVOCATION",
    "SQL_SU_TABLE_DEFINITION", "SQL_SU_INDEX_DEFINITION",
    "SQL_SU_PRIVILEGE_DEFINITION",
};

// The values are the single bits 1, 2, 4 and 8, but the row is an enumeration. show_enum maps them
// to the entries 1 to 4 through its own list, so the order and the number of entries here must
// stay in step with kBits there.
static const char *const _mask_SQL_SQL_CONFORMANCE[] = {
    "SQL_SC_UINKNOWN", "SQL_SC_SQL92_ENTRY", "SQL_SC_FIPS127_2_TRANSITIONAL",
    "SQL_SC_SQL92_INTERMEDIATE", "SQL_SC_SQL92_FULL",
};

static const char *const _mask_SQL_SQL92_DATETIME_FUNCTIONS[] = {
    "SQL_SDF_UNKNOWN", "SQL_SDF_CURRENT_DATE", "SQL_SDF_CURRENT_TIME",
    "SQL_SDF_CURRENT_TIMESTAMP",
};

static const char *const _mask_SQL_SQL92_FOREIGN_KEY_DELETE_RULE[] = {
    "SQL_SFKD_UNKNOWN", "SQL_SFKD_CASCADE", "SQL_SFKD_NO_ACTION",
    "SQL_SFKD_SET_DEFAULT", "SQL_SFKD_SET_NULL",
};

static const char *const _mask_SQL_SQL92_FOREIGN_KEY_UPDATE_RULE[] = {
    "SQL_SFKU_UNKNOWN", "SQL_SFKU_CASCADE", "SQL_SFKU_NO_ACTION",
    "SQL_SFKU_SET_DEFAULT", "SQL_SFKU_SET_NULL",
};

// For 0x410 bits 4 and 10 select entries 5 and 11, SQL_SG_WITH_GRANT_OPTION and
// SQL_SG_SELECT_TABLE.
static const char *const _mask_SQL_SQL92_GRANT[] = {
    "SQL_SG_UNKNOWN", "SQL_SG_USAGE_ON_DOMAIN",
    "SQL_SG_USAGE_ON_CHARACTER_SET", "SQL_SG_USAGE_ON_COLLATION",
    "SQL_SG_USAGE_ON_TRANSLATION", "SQL_SG_WITH_GRANT_OPTION",
    "SQL_SG_DELETE_TABLE", "SQL_SG_INSERT_TABLE", "SQL_SG_INSERT_COLUMN",
    "SQL_SG_REFERENCES_TABLE", "SQL_SG_REFERENCES_COLUMN",
    "SQL_SG_SELECT_TABLE", "SQL_SG_UPDATE_TABLE", "SQL_SG_UPDATE_COLUMN",
};

static const char *const _mask_SQL_SQL92_NUMERIC_VALUE_FUNCTIONS[] = {
    "SQL_SNVF_UNKNOWN", "SQL_SNVF_BIT_LENGTH", "SQL_SNVF_CHAR_LENGTH",
    "SQL_SNVF_CHARACTER_LENGTH", "SQL_SNVF_EXTRACT", "SQL_SNVF_OCTET_LENGTH",
    "SQL_SNVF_POSITION",
};

// For 0x600 bits 9 and 10 select entries 10 and 11, SQL_SP_LIKE and SQL_SP_IN.
static const char *const _mask_SQL_SQL92_PREDICATES[] = {
    "SQL_SP_UNKNOWN", "SQL_SP_EXISTS", "SQL_SP_ISNOTNULL", "SQL_SP_ISNULL",
    "SQL_SP_MATCH_FULL", "SQL_SP_MATCH_PARTIAL", "SQL_SP_MATCH_UNIQUE_FULL",
    "SQL_SP_MATCH_UNIQUE_PARTIAL", "SQL_SP_OVERLAPS", "SQL_SP_UNIQUE",
    "SQL_SP_LIKE", "SQL_SP_IN", "SQL_SP_BETWEEN", "SQL_SP_COMPARISON",
    "SQL_SP_QUANTIFIED_COMPARISON",
};

static const char *const _mask_SQL_SQL92_RELATIONAL_JOIN_OPERATORS[] = {
    "SQL_SRJO_UNKOWN", "SQL_SRJO_CORRESPONDING_CLAUSE", "SQL_SRJO_CROSS_JOIN",
    "SQL_SRJO_EXCEPT_JOIN", "SQL_SRJO_FULL_OUTER_JOIN", "SQL_SRJO_INNER_JOIN",
    "SQL_SRJO_INTERSECT_JOIN", "SQL_SRJO_LEFT_OUTER_JOIN",
    "SQL_SRJO_NATURAL_JOIN", "SQL_SRJO_RIGHT_OUTER_JOIN",
    "SQL_SRJO_UNION_JOIN",
};

// Not the table of the grant privileges with other prefixes: the cascade and restrict bits, 5 and
// 6, push the table privileges up, so that deletion is bit 7 here and bit 5 there.
static const char *const _mask_SQL_SQL92_REVOKE[] = {
    "SQL_SR_UNKNOWN", "SQL_SR_USAGE_ON_DOMAIN",
    "SQL_SR_USAGE_ON_CHARACTER_SET", "SQL_SR_USAGE_ON_COLLATION",
    "SQL_SR_USAGE_ON_TRANSLATION", "SQL_SR_GRANT_OPTION_FOR",
    "SQL_SR_CASCADE", "SQL_SR_RESTRICT", "SQL_SR_DELETE_TABLE",
    "SQL_SR_INSERT_TABLE", "SQL_SR_INSERT_COLUMN", "SQL_SR_REFERENCES_TABLE",
    "SQL_SR_REFERENCES_COLUMN", "SQL_SR_SELECT_TABLE", "SQL_SR_UPDATE_TABLE",
    "SQL_SR_UPDATE_COLUMN",
};

static const char *const _mask_SQL_SQL92_ROW_VALUE_CONSTRUCTOR[] = {
    "SQL_SRVC_UNKOWN", "SQL_SRVC_VALUE_EXPRESSION", "SQL_SRVC_NULL",
    "SQL_SRVC_DEFAULT", "SQL_SRVC_ROW_SUBQUERY",
};

static const char *const _mask_SQL_SQL92_STRING_FUNCTIONS[] = {
    "SQL_SSF_UNKNOWN", "SQL_SSF_CONVERT", "SQL_SSF_LOWER", "SQL_SSF_UPPER",
    "SQL_SSF_SUBSTRING", "SQL_SSF_TRANSLATE", "SQL_SSF_TRIM_BOTH",
    "SQL_SSF_TRIM_LEADING", "SQL_SSF_TRIM_TRAILING",
};

static const char *const _mask_SQL_SQL92_VALUE_EXPRESSIONS[] = {
    "SQL_SVE_UNKNOWN", "SQL_SVE_CASE", "SQL_SVE_CAST", "SQL_SVE_COALESCE",
    "SQL_SVE_NULLIF",
};

// A bit mask, because a driver may conform to both standards; 0x3 names the two.
static const char *const _mask_SQL_STANDARD_CLI_CONFORMANCE[] = {
    "SQL_SCC_UNKNOWN", "SQL_SCC_XOPEN_CLI_VERSION1", "SQL_SCC_ISO92_CLI",
};

// Expands to two initializers, the mask and nmask members of a row: MASK(_mask_SQL_UNION) gives
// the array and 3. The argument must be the array itself, since sizeof on a pointer would give a
// wrong count. The macro is undefined again right after the table.
#define MASK(m) m, sizeof m / sizeof m[0]

/* The information types by code. */
static const info_type kInfoTypes[] = {
    {0, "SQL_MAX_DRIVER_CONNECTIONS", kNumber16, NULL, 0},
    {1, "SQL_MAX_CONCURRENT_ACTIVITIES", kNumber16, NULL, 0},
    {2, "SQL_DATA_SOURCE_NAME", kText, NULL, 0},
    {3, "SQL_DRIVER_HDBC", kHandle, NULL, 0},
    {4, "SQL_DRIVER_HENV", kHandle, NULL, 0},
    {5, "SQL_DRIVER_HSTMT", kHandle, NULL, 0},
    {6, "SQL_DRIVER_NAME", kText, NULL, 0},
    {7, "SQL_DRIVER_VER", kText, NULL, 0},
    {8, "SQL_FETCH_DIRECTION", kBitMask, MASK(_mask_SQL_FETCH_DIRECTION)},
    {9, "SQL_ODBC_API_CONFORMANCE", kEnum16, MASK(_mask_SQL_ODBC_API_CONFORMANCE)},
    {10, "SQL_ODBC_VER", kText, NULL, 0},
    {11, "SQL_ROW_UPDATES", kText, NULL, 0},
    {12, "SQL_ODBC_SAG_CLI_CONFORMANCE", kEnum16, MASK(_mask_SQL_ODBC_SAG_CLI_CONFORMANCE)},
    {13, "SQL_SERVER_NAME", kText, NULL, 0},
    {14, "SQL_SEARCH_PATTERN_ESCAPE", kText, NULL, 0},
    {15, "SQL_ODBC_SQL_CONFORMANCE", kEnum16, MASK(_mask_SQL_ODBC_SQL_CONFORMANCE)},
    {16, "SQL_DATABASE_NAME", kText, NULL, 0},
    {17, "SQL_DBMS_NAME", kText, NULL, 0},
    {18, "SQL_DBMS_VER", kText, NULL, 0},
    {19, "SQL_ACCESSIBLE_TABLES", kText, NULL, 0},
    {20, "SQL_ACCESSIBLE_PROCEDURES", kText, NULL, 0},
    {21, "SQL_PROCEDURES", kText, NULL, 0},
    {22, "SQL_CONCAT_NULL_BEHAVIOR", kEnum16, MASK(_mask_SQL_CONCAT_NULL_BEHAVIOR)},
    {23, "SQL_CURSOR_COMMIT_BEHAVIOR", kEnum16, MASK(_mask_CURSOR_BEHAVIOR)},
    {24, "SQL_CURSOR_ROLLBACK_BEHAVIOR", kEnum16, MASK(_mask_CURSOR_BEHAVIOR)},
    {25, "SQL_DATA_SOURCE_READ_ONLY", kText, NULL, 0},
    {26, "SQL_DEFAULT_TXN_ISOLATION", kBitMask, MASK(_mask_TXN_ISOLATION)},
    {27, "SQL_EXPRESSIONS_IN_ORDERBY", kText, NULL, 0},
    {28, "SQL_IDENTIFIER_CASE", kEnum16, MASK(_mask_IDENTIFIER_CASE)},
    {29, "SQL_IDENTIFIER_QUOTE_CHAR", kText, NULL, 0},
    {30, "SQL_MAX_COLUMN_NAME_LEN", kNumber16, NULL, 0},
    {31, "SQL_MAX_CURSOR_NAME_LEN", kNumber16, NULL, 0},
    {32, "SQL_MAX_SCHEMA_NAME_LEN", kNumber16, NULL, 0},
    {33, "SQL_MAX_PROCEDURE_NAME_LEN", kNumber16, NULL, 0},
    {34, "SQL_MAX_CATALOG_NAME_LEN", kNumber16, NULL, 0},
    {35, "SQL_MAX_TABLE_NAME_LEN", kNumber16, NULL, 0},
    {36, "SQL_MULT_RESULT_SETS", kText, NULL, 0},
    {37, "SQL_MULTIPLE_ACTIVE_TXN", kText, NULL, 0},
    {38, "SQL_OUTER_JOINS", kText, NULL, 0},
    {39, "SQL_SCHEMA_TERM", kText, NULL, 0},
    {40, "SQL_PROCEDURE_TERM", kText, NULL, 0},
    {41, "SQL_CATALOG_NAME_SEPARATOR", kText, NULL, 0},
    {42, "SQL_CATALOG_TERM", kText, NULL, 0},
    {43, "SQL_SCROLL_CONCURRENCY", kBitMask, MASK(_mask_SQL_SCROLL_CONCURRENCY)},
    {44, "SQL_SCROLL_OPTIONS", kBitMask, MASK(_mask_SQL_SCROLL_OPTIONS)},
    {45, "SQL_TABLE_TERM", kText, NULL, 0},
    {46, "SQL_TXN_CAPABLE", kEnum16, MASK(_mask_SQL_TXN_CAPABLE)},
    {47, "SQL_USER_NAME", kText, NULL, 0},
    {48, "SQL_CONVERT_FUNCTIONS", kBitMask, MASK(_mask_SQL_CONVERT_FUNCTIONS)},
    {49, "SQL_NUMERIC_FUNCTIONS", kBitMask, MASK(_mask_SQL_NUMERIC_FUNCTIONS)},
    {50, "SQL_STRING_FUNCTIONS", kBitMask, MASK(_mask_SQL_STRING_FUNCTIONS)},
    {51, "SQL_SYSTEM_FUNCTIONS", kBitMask, MASK(_mask_SQL_SYSTEM_FUNCTIONS)},
    {52, "SQL_TIMEDATE_FUNCTIONS", kBitMask, MASK(_mask_SQL_TIMEDATE_FUNCTIONS)},
    {53, "SQL_CONVERT_BIGINT", kBitMask, MASK(_mask_CONVERT)},
    {54, "SQL_CONVERT_BINARY", kBitMask, MASK(_mask_CONVERT)},
    {55, "SQL_CONVERT_BIT", kBitMask, MASK(_mask_CONVERT)},
    {56, "SQL_CONVERT_CHAR", kBitMask, MASK(_mask_CONVERT)},
    {57, "SQL_CONVERT_DATE", kBitMask, MASK(_mask_CONVERT)},
    {58, "SQL_CONVERT_DECIMAL", kBitMask, MASK(_mask_CONVERT)},
    {59, "SQL_CONVERT_DOUBLE", kBitMask, MASK(_mask_CONVERT)},
    {60, "SQL_CONVERT_FLOAT", kBitMask, MASK(_mask_CONVERT)},
    {61, "SQL_CONVERT_INTEGER", kBitMask, MASK(_mask_CONVERT)},
    {62, "SQL_CONVERT_LONGVARCHAR", kBitMask, MASK(_mask_CONVERT)},
    {63, "SQL_CONVERT_NUMERIC", kBitMask, MASK(_mask_CONVERT)},
    {64, "SQL_CONVERT_REAL", kBitMask, MASK(_mask_CONVERT)},
    {65, "SQL_CONVERT_SMALLINT", kBitMask, MASK(_mask_CONVERT)},
    {66, "SQL_CONVERT_TIME", kBitMask, MASK(_mask_CONVERT)},
    {67, "SQL_CONVERT_TIMESTAMP", kBitMask, MASK(_mask_CONVERT)},
    {68, "SQL_CONVERT_TINYINT", kBitMask, MASK(_mask_CONVERT)},
    {69, "SQL_CONVERT_VARBINARY", kBitMask, MASK(_mask_CONVERT)},
    {70, "SQL_CONVERT_VARCHAR", kBitMask, MASK(_mask_CONVERT)},
    {71, "SQL_CONVERT_LONGVARBINARY", kBitMask, MASK(_mask_CONVERT)},
    {72, "SQL_TXN_ISOLATION_OPTION", kBitMask, MASK(_mask_TXN_ISOLATION)},
    {73, "SQL_INTEGRITY", kText, NULL, 0},
    {74, "SQL_CORRELATION_NAME", kEnum16, MASK(_mask_SQL_CORRELATION_NAME)},
    {75, "SQL_NON_NULLABLE_COLUMNS", kEnum16, MASK(_mask_SQL_NON_NULLABLE_COLUMNS)},
    {76, "SQL_DRIVER_HLIB", kHandle, NULL, 0},
    {77, "SQL_DRIVER_ODBC_VER", kText, NULL, 0},
    {78, "SQL_LOCK_TYPES", kBitMask, MASK(_mask_SQL_LOCK_TYPES)},
    {79, "SQL_POS_OPERATIONS", kBitMask, MASK(_mask_SQL_POS_OPERATIONS)},
    {80, "SQL_POSITIONED_STATEMENTS", kBitMask, MASK(_mask_SQL_POSITIONED_STATEMENTS)},
    {81, "SQL_GETDATA_EXTENSIONS", kBitMask, MASK(_mask_SQL_GETDATA_EXTENSIONS)},
    {82, "SQL_BOOKMARK_PERSISTENCE", kBitMask, MASK(_mask_SQL_BOOKMARK_PERSISTENCE)},
    {83, "SQL_STATIC_SENSITIVITY", kBitMask, MASK(_mask_SQL_STATIC_SENSITIVITY)},
    {84, "SQL_FILE_USAGE", kEnum16, MASK(_mask_SQL_FILE_USAGE)},
    {85, "SQL_NULL_COLLATION", kEnum16, MASK(_mask_SQL_NULL_COLLATION)},
    {86, "SQL_ALTER_TABLE", kBitMask, MASK(_mask_SQL_ALTER_TABLE)},
    {87, "SQL_COLUMN_ALIAS", kText, NULL, 0},
    {88, "SQL_GROUP_BY", kEnum16, MASK(_mask_SQL_GROUP_BY)},
    {89, "SQL_KEYWORDS", kText, NULL, 0},
    {90, "SQL_ORDER_BY_COLUMNS_IN_SELECT", kText, NULL, 0},
    {91, "SQL_SCHEMA_USAGE", kBitMask, MASK(_mask_SQL_SCHEMA_USAGE)},
    {92, "SQL_CATALOG_USAGE", kBitMask, MASK(_mask_SQL_CATALOG_USAGE)},
    {93, "SQL_QUOTED_IDENTIFIER_CASE", kEnum16, MASK(_mask_IDENTIFIER_CASE)},
    {94, "SQL_SPECIAL_CHARACTERS", kText, NULL, 0},
    {95, "SQL_SUBQUERIES", kBitMask, MASK(_mask_SQL_SUBQUERIES)},
    {96, "SQL_UNION", kBitMask, MASK(_mask_SQL_UNION)},
    {97, "SQL_MAX_COLUMNS_IN_GROUP_BY", kNumber16, NULL, 0},
    {98, "SQL_MAX_COLUMNS_IN_INDEX", kNumber16, NULL, 0},
    {99, "SQL_MAX_COLUMNS_IN_ORDER_BY", kNumber16, NULL, 0},
    {100, "SQL_MAX_COLUMNS_IN_SELECT", kNumber16, NULL, 0},
    {101, "SQL_MAX_COLUMNS_IN_TABLE", kNumber16, NULL, 0},
    {102, "SQL_MAX_INDEX_SIZE", kNumber32, NULL, 0},
    {103, "SQL_MAX_ROW_SIZE_INCLUDES_LONG", kText, NULL, 0},
    {104, "SQL_MAX_ROW_SIZE", kNumber32, NULL, 0},
    {105, "SQL_MAX_STATEMENT_LEN", kNumber32, NULL, 0},
    {106, "SQL_MAX_TABLES_IN_SELECT", kNumber16, NULL, 0},
    {107, "SQL_MAX_USER_NAME_LEN", kNumber16, NULL, 0},
    {108, "SQL_MAX_CHAR_LITERAL_LEN", kNumber32, NULL, 0},
    {109, "SQL_TIMEDATE_ADD_INTERVALS", kBitMask, MASK(_mask_TIMEDATE_INTERVALS)},
    {110, "SQL_TIMEDATE_DIFF_INTERVALS", kBitMask, MASK(_mask_TIMEDATE_INTERVALS)},
    {111, "SQL_NEED_LONG_DATA_LEN", kText, NULL, 0},
    {112, "SQL_MAX_BINARY_LITERAL_LEN", kNumber32, NULL, 0},
    {113, "SQL_LIKE_ESCAPE_CLAUSE", kText, NULL, 0},
    {114, "SQL_CATALOG_LOCATION", kEnum16, MASK(_mask_SQL_CATALOG_LOCATION)},
    {115, "SQL_OJ_CAPABILITIES", kBitMask, MASK(_mask_SQL_OJ_CAPABILITIES)},
    {116, "SQL_ACTIVE_ENVIRONMENTS", kNumber16, NULL, 0},
    {117, "SQL_ALTER_DOMAIN", kBitMask, MASK(_mask_SQL_ALTER_DOMAIN)},
    {118, "SQL_SQL_CONFORMANCE", kEnum32, MASK(_mask_SQL_SQL_CONFORMANCE)},
    {119, "SQL_DATETIME_LITERALS", kBitMask, MASK(_mask_SQL_DATETIME_LITERALS)},
    {120, "SQL_BATCH_ROW_COUNT", kBitMask, MASK(_mask_SQL_BATCH_ROW_COUNT)},
    {121, "SQL_BATCH_SUPPORT", kBitMask, MASK(_mask_SQL_BATCH_SUPPORT)},
    {122, "SQL_CONVERT_WCHAR", kBitMask, MASK(_mask_CONVERT)},
    {123, "SQL_CONVERT_INTERVAL_DAY_TIME", kBitMask, MASK(_mask_CONVERT)},
    {124, "SQL_CONVERT_INTERVAL_YEAR_MONTH", kBitMask, MASK(_mask_CONVERT)},
    {125, "SQL_CONVERT_WLONGVARCHAR", kBitMask, MASK(_mask_CONVERT)},
    {126, "SQL_CONVERT_WVARCHAR", kBitMask, MASK(_mask_CONVERT)},
    {127, "SQL_CREATE_ASSERTION", kBitMask, MASK(_mask_SQL_CREATE_ASSERTION)},
    {128, "SQL_CREATE_CHARACTER_SET", kBitMask, MASK(_mask_SQL_CREATE_CHARACTER_SET)},
    {129, "SQL_CREATE_COLLATION", kBitMask, MASK(_mask_SQL_CREATE_COLLATION)},
    {130, "SQL_CREATE_DOMAIN", kBitMask, MASK(_mask_SQL_CREATE_DOMAIN)},
    {131, "SQL_CREATE_SCHEMA", kBitMask, MASK(_mask_SQL_CREATE_SCHEMA)},
    {132, "SQL_CREATE_TABLE", kBitMask, MASK(_mask_SQL_CREATE_TABLE)},
    {133, "SQL_CREATE_TRANSLATION", kBitMask, MASK(_mask_SQL_CREATE_TRANSLATION)},
    {134, "SQL_CREATE_VIEW", kBitMask, MASK(_mask_SQL_CREATE_VIEW)},
    {136, "SQL_DROP_ASSERTION", kBitMask, MASK(_mask_SQL_DROP_ASSERTION)},
    {137, "SQL_DROP_CHARACTER_SET", kBitMask, MASK(_mask_SQL_DROP_CHARACTER_SET)},
    {138, "SQL_DROP_COLLATION", kBitMask, MASK(_mask_SQL_DROP_COLLATION)},
    {139, "SQL_DROP_DOMAIN", kBitMask, MASK(_mask_SQL_DROP_DOMAIN)},
    {140, "SQL_DROP_SCHEMA", kBitMask, MASK(_mask_SQL_DROP_SCHEMA)},
    {141, "SQL_DROP_TABLE", kBitMask, MASK(_mask_SQL_DROP_TABLE)},
    {142, "SQL_DROP_TRANSLATION", kBitMask, MASK(_mask_SQL_DROP_TRANSLATION)},
    {143, "SQL_DROP_VIEW", kBitMask, MASK(_mask_SQL_DROP_VIEW)},
    {144, "SQL_DYNAMIC_CURSOR_ATTRIBUTES1", kBitMask, MASK(_mask_CURSOR_ATTRIBUTES1)},
    {145, "SQL_DYNAMIC_CURSOR_ATTRIBUTES2", kBitMask, MASK(_mask_CURSOR_ATTRIBUTES2)},
    {146, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1", kBitMask, MASK(_mask_CURSOR_ATTRIBUTES1)},
    {147, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2", kBitMask, MASK(_mask_CURSOR_ATTRIBUTES2)},
    {148, "SQL_INDEX_KEYWORDS", kBitMask, MASK(_mask_SQL_INDEX_KEYWORDS)},
    {149, "SQL_INFO_SCHEMA_VIEWS", kBitMask, MASK(_mask_SQL_INFO_SCHEMA_VIEWS)},
    {150, "SQL_KEYSET_CURSOR_ATTRIBUTES1", kBitMask, MASK(_mask_CURSOR_ATTRIBUTES1)},
    {151, "SQL_KEYSET_CURSOR_ATTRIBUTES2", kBitMask, MASK(_mask_CURSOR_ATTRIBUTES2)},
    {152, "SQL_ODBC_INTERFACE_CONFORMANCE", kEnum32, MASK(_mask_SQL_ODBC_INTERFACE_CONFORMANCE)},
    {153, "SQL_PARAM_ARRAY_ROW_COUNTS", kEnum32, MASK(_mask_SQL_PARAM_ARRAY_ROW_COUNTS)},
    {154, "SQL_PARAM_ARRAY_SELECTS", kEnum32, MASK(_mask_SQL_PARAM_ARRAY_SELECTS)},
    {155, "SQL_SQL92_DATETIME_FUNCTIONS", kBitMask, MASK(_mask_SQL_SQL92_DATETIME_FUNCTIONS)},
    {156, "SQL_SQL92_FOREIGN_KEY_DELETE_RULE", kBitMask, MASK(_mask_SQL_SQL92_FOREIGN_KEY_DELETE_RULE)},
    {157, "SQL_SQL92_FOREIGN_KEY_UPDATE_RULE", kBitMask, MASK(_mask_SQL_SQL92_FOREIGN_KEY_UPDATE_RULE)},
    {158, "SQL_SQL92_GRANT", kBitMask, MASK(_mask_SQL_SQL92_GRANT)},
    {159, "SQL_SQL92_NUMERIC_VALUE_FUNCTIONS", kBitMask, MASK(_mask_SQL_SQL92_NUMERIC_VALUE_FUNCTIONS)},
    {160, "SQL_SQL92_PREDICATES", kBitMask, MASK(_mask_SQL_SQL92_PREDICATES)},
    {161, "SQL_SQL92_RELATIONAL_JOIN_OPERATORS", kBitMask, MASK(_mask_SQL_SQL92_RELATIONAL_JOIN_OPERATORS)},
    {162, "SQL_SQL92_REVOKE", kBitMask, MASK(_mask_SQL_SQL92_REVOKE)},
    {163, "SQL_SQL92_ROW_VALUE_CONSTRUCTOR", kBitMask, MASK(_mask_SQL_SQL92_ROW_VALUE_CONSTRUCTOR)},
    {164, "SQL_SQL92_STRING_FUNCTIONS", kBitMask, MASK(_mask_SQL_SQL92_STRING_FUNCTIONS)},
    {165, "SQL_SQL92_VALUE_EXPRESSIONS", kBitMask, MASK(_mask_SQL_SQL92_VALUE_EXPRESSIONS)},
    {166, "SQL_STANDARD_CLI_CONFORMANCE", kBitMask, MASK(_mask_SQL_STANDARD_CLI_CONFORMANCE)},
    {167, "SQL_STATIC_CURSOR_ATTRIBUTES1", kBitMask, MASK(_mask_CURSOR_ATTRIBUTES1)},
    {168, "SQL_STATIC_CURSOR_ATTRIBUTES2", kBitMask, MASK(_mask_CURSOR_ATTRIBUTES2)},
    {169, "SQL_AGGREGATE_FUNCTIONS", kBitMask, MASK(_mask_SQL_AGGREGATE_FUNCTIONS)},
    {170, "SQL_DDL_INDEX", kBitMask, MASK(_mask_SQL_DDL_INDEX)},
    {171, "SQL_DM_VER", kText, NULL, 0},
    {172, "SQL_INSERT_STATEMENT", kBitMask, MASK(_mask_SQL_INSERT_STATEMENT)},
    {1750, "SQL_DTC_TRANSITION_COST", kBitMask, MASK(_mask_SQL_DTC_TRANSITION_COST)},
    {10000, "SQL_XOPEN_CLI_YEAR", kText, NULL, 0},
    {10001, "SQL_CURSOR_SENSITIVITY", kEnum32, MASK(_mask_SQL_CURSOR_SENSITIVITY)},
    {10002, "SQL_DESCRIBE_PARAMETER", kText, NULL, 0},
    {10003, "SQL_CATALOG_NAME", kText, NULL, 0},
    {10004, "SQL_COLLATION_SEQ", kText, NULL, 0},
    {10005, "SQL_MAX_IDENTIFIER_LEN", kNumber16, NULL, 0},
    {10021, "SQL_ASYNC_MODE", kEnum32, MASK(_mask_SQL_ASYNC_MODE)},
    {10022, "SQL_MAX_ASYNC_CONCURRENT_STATEMENTS", kNumber32, NULL, 0},
};
#undef MASK
// The codes 0 to 172 without 135 make 172 rows; 1750, the six from 10000 to 10005, and 10021 and
// 10022 bring the sum to 181. A row added or lost stops the build until the number is changed on
// purpose. Only the count is checked, not the codes or the classes.
static_assert(sizeof kInfoTypes / sizeof kInfoTypes[0] == 181,
              "the information type table");

// Finds the row of a code by a linear search, or returns NULL for a code that is not in the table,
// such as a driver's own. The result points into the static table, so it stays valid and must not
// be freed.
static const info_type *find_info_type(SQLUSMALLINT code) {
  // The loop takes a reference, not a copy, since the address of the row is returned.
  for (const auto &t : kInfoTypes) {
    // The first match wins, so a second row with the same code would never be reached. The search
    // does not depend on the rows being sorted.
    if (t.code == code) return &t;
  }
  // The caller has to test for this before it uses the class: with no row there is no telling how
  // many bytes the value has.
  return NULL;
}

/* The value line of a number: the pointer and the value in parentheses. */
static void number_line(const void *value, long number) {
  // Takes a long, so that the 16-bit, 32-bit and handle values share one format; the callers widen
  // them. A value of 128 appears as the buffer's address followed by (128).
  trace_emit("\t\t%-15.15s   %p (%ld)\n", kTrPointer, value, number);
}

/*
 * A text answer.  Mode 'A': the bytes up to the returned length, or up
 * to the zero byte without a length pointer.  Mode 'W': the wide text,
 * whose returned length counts bytes, converted to narrow.  Neither reads
 * beyond the buffer of buflen bytes.
 */
static void show_text(SQLPOINTER value, SQLSMALLINT buflen,
                      const SQLSMALLINT *plen, char mode) {
  // A negative buffer length must become zero before the conversion to size_t; converted as it is,
  // it would turn into a huge bound and the searches for the terminator below could run past the
  // buffer.
  const size_t room = buflen > 0 ? (size_t)buflen : 0;
  // Every mode but 'W' takes the narrow path.
  if (mode != 'W') {
    const SQLCHAR *text = (const SQLCHAR *)value;
    // With a length pointer the returned length decides, within buflen. Without one the text is
    // measured, and strnlen stops at the end of the buffer even if no zero byte is found; with a
    // room of 0 it reads nothing.
    SQLLEN n = plen != NULL ? trace_text_units(text, buflen, plen)
                            : (SQLLEN)strnlen((const char *)text, room);
    // The count is passed along, so the text needs no terminator. The last argument is 0 for text
    // that was narrow from the start and 1 for text converted from wide.
    trace_emit_string(text, n, 0);
    return;
  }
  // From here on the lengths are counted in characters, while buflen and *plen are in bytes; each
  // is divided by the character size before use.
  const SQLWCHAR *text = (const SQLWCHAR *)value;
  // Kept as a signed type on purpose: dividing by a plain sizeof would turn a negative *plen into
  // a large unsigned number.
  const SQLSMALLINT unit = (SQLSMALLINT)sizeof(SQLWCHAR);
  // A local count in characters, because trace_text_units takes a pointer to the length and the
  // caller's own variable holds bytes. With a character size of 4, a returned length of 12 becomes
  // 3. Without a length pointer the 0 is not used for anything that is shown.
  SQLSMALLINT chars = plen != NULL ? (SQLSMALLINT)(*plen / unit) : 0;
  // Both bounds are in characters: a buffer of 40 bytes holds 10 characters of 4 bytes. The
  // wcsnlen branch serves a call without a length pointer and looks for the terminator no further
  // than the buffer reaches.
  SQLLEN n = plen != NULL ? trace_text_units(text, buflen / unit, &chars)
                          : (SQLLEN)wcsnlen(text, room / sizeof(SQLWCHAR));
  // Nothing to convert: the pointer line that the caller has already written stands alone.
  if (n <= 0) return;
  // The converted text is a new allocation that belongs to this function and has to be freed
  // below.
  char *narrow = dm_SQL_W2A(text, n);
  // If the conversion fails the text is left out and the trace goes on with the next argument.
  if (narrow == NULL) return;
  // The converted text is terminated, so SQL_NTS is passed; n counts wide characters and need not
  // match the narrow length.
  trace_emit_string((const SQLCHAR *)narrow, SQL_NTS, 1);
  free(narrow);
}

/* A bit mask: the value in hexadecimal, then the name of each set bit
** from bit 0 to bit 30, or the name of zero. */
static void show_mask(const info_type &t, SQLPOINTER value) {
  // The driver writes a mask as a 32-bit unsigned number, so the variable has exactly that width.
  SQLUINTEGER mask;
  // Copied byte by byte because the application may pass a buffer of any alignment; reading
  // through a cast pointer would require an aligned one.
  memcpy(&mask, value, sizeof mask);
  // The hexadecimal value comes first, so that bits shown as UNKNOWN can still be identified from
  // the trace. The cast matches the %lX format.
  trace_emit("\t\t%-15.15s   %p (0x%lX)\n", kTrPointer, value, (unsigned long)mask);
  // Zero has no set bit and the loop would print nothing, so entry 0 is shown in its place and the
  // function ends.
  if (mask == 0) {
    trace_line_boxed(t.mask[0]);
    return;
  }
  for (size_t bit = 0; bit < 31; bit++) {
    // Bit i is named by entry i+1, as entry 0 belongs to zero. For SQL_SUBQUERIES and 0x5, bits 0
    // and 2 give entries 1 and 3, SQL_SQ_COMPARISON and SQL_SQ_IN. A bit beyond the table gets
    // UNKNOWN instead of a read past its end.
    if (mask & (1u << bit))
      trace_line_boxed(bit + 1 < t.nmask ? t.mask[bit + 1] : "UNKNOWN");
  }
}

/* An enumeration: the value and its name.  The values of
** SQL_SQL_CONFORMANCE are single bits, whose entries follow one another. */
static void show_enum(const info_type &t, SQLPOINTER value) {
  // Signed and wide enough for both widths, so a negative answer stays negative and is caught by
  // the range test at the end.
  long v;
  // The width must follow the class: reading 4 bytes of a 16-bit answer would take in 2 bytes that
  // the driver did not write.
  if (t.cls == kEnum32) {
    SQLINTEGER v32;
    memcpy(&v32, value, sizeof v32);
    v = v32;
  } else {
    SQLSMALLINT v16;
    memcpy(&v16, value, sizeof v16);
    v = v16;
  }
  // The number is written before the name is looked up, so a value without a name is still visible
  // in the trace.
  number_line(value, v);
  // For every type but one the value is itself the index: 1 for SQL_GROUP_BY selects entry 1.
  long entry = v;
  if (t.code == SQL_SQL_CONFORMANCE) {
    // The index in this list is the entry in _mask_SQL_SQL_CONFORMANCE: the value 4 stands at
    // index 3 and gives SQL_SC_SQL92_INTERMEDIATE, the value 8 at index 4 gives SQL_SC_SQL92_FULL.
    // The loop bound below has to change along with the list.
    static const long kBits[] = {0, 1, 2, 4, 8};
    // Cleared first, so that a value not in the list ends as UNKNOWN. Otherwise 3 would keep its
    // own index and be shown as SQL_SC_SQL92_INTERMEDIATE.
    entry = -1;
    for (long i = 0; i < 5; i++) {
      if (kBits[i] == v) entry = i;
    }
  }
  // Negative values and values past the end of the table both end as UNKNOWN; the comparison with
  // zero comes before the cast to the unsigned type.
  trace_line_boxed(entry >= 0 && (size_t)entry < t.nmask ? t.mask[entry]
                                                         : "UNKNOWN");
}

/*
 * The information type and the value buffer of SQLGetInfo.  The value is
 * shown only with show, a value pointer and a known type; otherwise the
 * pointer line stands alone.
 */
void _trace_getinfo(SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT buflen,
                    const SQLSMALLINT *plen, int show, char mode) {
  // The result may be NULL and is tested twice below, for the name and before the value is read.
  const info_type *t = find_info_type(type);
  // The type is an input and is shown whatever the outcome of the call, with a general label for a
  // code that is not in the table.
  trace_line_code(kTrUSmallint, type,
                  t != NULL ? t->name : "unknown or driver specific");
  // Tested before show: an application may pass no buffer and ask only for the length, and the
  // call can succeed with nothing to read at the address.
  if (value == NULL) {
    trace_emit("\t\t%-15.15s   0x0\n", kTrPointer);
    return;
  }
  // Without success the buffer may hold anything, and without a row its layout is not known; in
  // both cases only the address is written.
  if (!show || t == NULL) {
    trace_emit("\t\t%-15.15s   %p\n", kTrPointer, value);
    return;
  }
  // From here on value is not NULL, the row is known and the call has succeeded. Each case writes
  // the pointer line itself, since the numbers and masks put their value on that same line.
  switch (t->cls) {
    // The only class whose size varies, and so the only one that uses buflen, plen and mode; the
    // others rely on the fixed width of their type.
    case kText:
      trace_emit("\t\t%-15.15s   %p\n", kTrPointer, value);
      show_text(value, buflen, plen, mode);
      break;
    // Reads only the 2 bytes that the driver wrote; a wider read would mix in whatever lies behind
    // them in the application's buffer.
    case kNumber16: {
      SQLSMALLINT v;
      // A copy and not a cast, as in show_mask, because the buffer need not be aligned.
      memcpy(&v, value, sizeof v);
      number_line(value, v);
      break;
    }
    // The same steps with 4 bytes, for limits such as SQL_MAX_ROW_SIZE that may exceed 16 bits.
    case kNumber32: {
      SQLINTEGER v;
      memcpy(&v, value, sizeof v);
      number_line(value, v);
      break;
    }
    // Read at the width of SQLLEN; taken as a kNumber32, a 64-bit handle would lose half of its
    // bytes.
    case kHandle: {
      SQLLEN v;
      memcpy(&v, value, sizeof v);
      number_line(value, (long)v);
      break;
    }
    // The row is passed by reference and cannot be NULL here, after the test above.
    case kBitMask:
      show_mask(*t, value);
      break;
    // Takes kEnum16 and kEnum32 together; show_enum tells them apart by the class of the row. A
    // class newly added to info_class without a case of its own would also end up here and be read
    // as a 16-bit enumeration.
    default:
      show_enum(*t, value);
      break;
  }
}

// The type and the value buffer are traced by one call, because the type decides how the buffer is
// read. W tells the wide twin from the narrow one and picks the text form; it makes no difference
// to numbers, masks and enumerations. The returned length is shown under the same condition as the
// value, t.S(), while the buffer size is an input and appears at any time.
TRACER_TWINS(SQLGetInfo,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_getinfo(type, value, size, plen, t.S(), W ? 'W' : 'A');
  _trace_smallint(size);
  _trace_smallint_p(plen, t.S());
)
