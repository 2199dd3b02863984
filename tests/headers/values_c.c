/*
 * values_c.c - the value list of header_values.h as the C compiler sees
 * it (no UNICODE), handed to the gtest side.
 */
#include <sql.h>
#include <sqlext.h>
#include <sqltypes.h>
#include <sqlucode.h>
#include <odbcinst.h>

#include "header_values.h"

#define VURI_C_ENTRY(expr, expected) \
    { #expr, (long long)(expr), (long long)(expected) },

static const struct vuri_header_value values[] = {
    VURI_HEADER_VALUES(VURI_C_ENTRY)
};

const struct vuri_header_value *vuri_header_values_c(size_t *count)
{
    *count = sizeof values / sizeof values[0];
    return values;
}
