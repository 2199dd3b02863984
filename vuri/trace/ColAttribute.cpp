/*
 * ColAttribute.cpp - the tracer of SQLColAttribute and the display of the
 * value it returns, in the form the field's class calls for.
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

namespace {

enum attr_class {
  kNone,
  kText,
  kNumber,
  kTrueFalse,
  kUpdatable,
  kSearchable,
  kNullable,
  kNamed
};

/* The class of each field identifier; any other is of class none. */
const struct {
  SQLUSMALLINT field;
  attr_class cls;
} kFieldClasses[] = {
    {SQL_DESC_TYPE_NAME, kText},
    {SQL_DESC_TABLE_NAME, kText},
    {SQL_DESC_SCHEMA_NAME, kText},
    {SQL_DESC_CATALOG_NAME, kText},
    {SQL_DESC_LABEL, kText},
    {SQL_DESC_BASE_COLUMN_NAME, kText},
    {SQL_DESC_BASE_TABLE_NAME, kText},
    {SQL_DESC_LITERAL_PREFIX, kText},
    {SQL_DESC_LITERAL_SUFFIX, kText},
    {SQL_DESC_LOCAL_TYPE_NAME, kText},
    {SQL_DESC_NAME, kText},
    {SQL_DESC_CONCISE_TYPE, kNumber},
    {SQL_DESC_DISPLAY_SIZE, kNumber},
    {SQL_DESC_NUM_PREC_RADIX, kNumber},
    {SQL_DESC_COUNT, kNumber},
    {SQL_DESC_TYPE, kNumber},
    {SQL_DESC_LENGTH, kNumber},
    {SQL_DESC_PRECISION, kNumber},
    {SQL_DESC_SCALE, kNumber},
    {SQL_DESC_OCTET_LENGTH, kNumber},
    {SQL_DESC_UNSIGNED, kTrueFalse},
    {SQL_DESC_FIXED_PREC_SCALE, kTrueFalse},
    {SQL_DESC_AUTO_UNIQUE_VALUE, kTrueFalse},
    {SQL_DESC_CASE_SENSITIVE, kTrueFalse},
    {SQL_DESC_UPDATABLE, kUpdatable},
    {SQL_DESC_SEARCHABLE, kSearchable},
    {SQL_DESC_NULLABLE, kNullable},
    {SQL_DESC_UNNAMED, kNamed},
};

attr_class class_of(SQLUSMALLINT field) {
  for (const auto &f : kFieldClasses) {
    if (f.field == field) return f.cls;
  }
  return kNone;
}

const trace_name kUpdatableNames[] = {
    {SQL_ATTR_READONLY, "SQL_ATTR_READONLY"},
    {SQL_ATTR_WRITE, "SQL_ATTR_WRITE"},
    {SQL_ATTR_READWRITE_UNKNOWN, "SQL_ATTR_READWRITE_UNKNOWN"},
};
const trace_name kSearchableNames[] = {
    {SQL_PRED_NONE, "SQL_PRED_NONE"},
    {SQL_PRED_CHAR, "SQL_PRED_CHAR"},
    {SQL_PRED_BASIC, "SQL_PRED_BASIC"},
    {SQL_PRED_SEARCHABLE, "SQL_PRED_SEARCHABLE"},
};
const trace_name kNullableNames[] = {
    {SQL_NO_NULLS, "SQL_NO_NULLS"},
    {SQL_NULLABLE, "SQL_NULLABLE"},
    {SQL_NULLABLE_UNKNOWN, "SQL_NULLABLE_UNKNOWN"},
};
const trace_name kNamedNames[] = {
    {SQL_NAMED, "SQL_NAMED"},
    {SQL_UNNAMED, "SQL_UNNAMED"},
};

/* The name of a numeric attribute value of a coded class. */
const char *value_name(attr_class cls, SQLLEN value) {
  SQLINTEGER v = (SQLINTEGER)value;
  if (v != value) v = -1; /* beyond every table */
  switch (cls) {
    case kTrueFalse:
      return value == 0 ? "SQL_FALSE" : "SQL_TRUE";
    case kUpdatable:
      return trace_name_of(kUpdatableNames, v, "unknown updatable type");
    case kSearchable:
      return trace_name_of(kSearchableNames, v, "unknown searchable type");
    case kNullable:
      return trace_name_of(kNullableNames, v, "unknown nullable type");
    default:
      return trace_name_of(kNamedNames, v, "unknown named type");
  }
}

}  // namespace

/*
 * The character attribute, buffer length, string length and numeric
 * attribute of SQLColAttribute, in that order.  Shown after success: a
 * text attribute as text, a number as the value behind the numeric
 * pointer, a coded value by its name.  The wide form counts its buffer
 * and string lengths in bytes, so its text is read by characters of the
 * same total size.
 */
void _trace_colattr3_data(SQLUSMALLINT field, SQLPOINTER text,
                          SQLSMALLINT buflen, const SQLSMALLINT *plen,
                          const SQLLEN *num, int wide, int show) {
  attr_class cls = class_of(field);
  if (!show || cls == kNone) {
    _trace_pointer(text);
    _trace_bufferlen(buflen);
    _trace_smallint_p(plen, show);
    _trace_len_p(num, show);
    return;
  }
  if (cls == kText) {
    if (wide) {
      const SQLSMALLINT unit = (SQLSMALLINT)sizeof(SQLWCHAR);
      SQLSMALLINT chars = plen != NULL ? (SQLSMALLINT)(*plen / unit) : 0;
      _trace_string_w((const SQLWCHAR *)text, buflen / unit,
                      plen != NULL ? &chars : NULL, 1);
    } else {
      _trace_string((const SQLCHAR *)text, buflen, plen, 1);
    }
    _trace_bufferlen(buflen);
    _trace_smallint_p(plen, 1);
    _trace_len_p(num, 0);
    return;
  }
  _trace_pointer(text);
  _trace_bufferlen(buflen);
  _trace_smallint_p(plen, 0);
  if (cls == kNumber)
    _trace_len_p(num, 1);
  else if (num == NULL)
    trace_emit("\t\t%-15.15s * 0x0\n", kTrLen);
  else
    trace_line_ptr_name(kTrLen, num, value_name(cls, *num));
}

TRACER_TWINS(SQLColAttribute,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_usmallint(column);
  _trace_colattr3_type(field);
  _trace_colattr3_data(field, buf, buflen, textlen, num, W, t.S());
)
