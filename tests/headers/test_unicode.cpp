// test_unicode.cpp - compiled with UNICODE: the plain names are the W
// forms, SQLTCHAR is SQLWCHAR, and the W prototypes have the shape of the
// narrow ones with wide text.
#ifndef UNICODE
#error "test_unicode.cpp must be compiled with -DUNICODE"
#endif

#include <sql.h>
#include <sqlext.h>
#include <sqltypes.h>
#include <sqlucode.h>
#include <odbcinst.h>

#include "header_values.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

template <typename F, typename G>
constexpr bool same_type() { return std::is_same<F, G>::value; }

static_assert(std::is_same<SQLTCHAR, SQLWCHAR>::value, "SQLTCHAR wide");

// Each plain name is now its W form, typed with SQLTCHAR (= SQLWCHAR).
#define VURI_TCHAR_SIG(name, params) \
    static_assert(same_type<decltype(&name), SQLRETURN (*) params>(), #name);
#include "tchar_signatures.h"
#undef VURI_TCHAR_SIG

// The installer's wide forms.
static_assert(same_type<decltype(&SQLGetPrivateProfileString),
              int (*)(LPCWSTR, LPCWSTR, LPCWSTR, LPWSTR, int, LPCWSTR)>(),
              "SQLGetPrivateProfileString -> W");
static_assert(same_type<decltype(&SQLGetKeywordValue),
              BOOL (*)(LPCWSTR, LPCWSTR, LPWSTR, int, int *)>(),
              "SQLGetKeywordValue -> W");
static_assert(same_type<decltype(&SQLInstallerError),
              SQLRETURN (*)(WORD, DWORD *, LPWSTR, WORD, WORD *)>(),
              "SQLInstallerError -> W");

}  // namespace

#define VURI_CPP_WIDE(name) \
    EXPECT_EQ(std::string(VURI_XSTR(name)), std::string(#name) + "W");

TEST(HeaderUnicode, PlainNamesMapToWFormsInCpp) {
    VURI_W_FUNCTIONS(VURI_CPP_WIDE)
    EXPECT_EQ(SQL_C_TCHAR, SQL_C_WCHAR);
    EXPECT_EQ(sizeof(SQLTCHAR), 4u);
}

#undef VURI_CPP_WIDE

TEST(HeaderUnicode, PlainNamesMapToWFormsInC) {
    size_t count = 0;
    const vuri_header_name *names = vuri_header_unicode_names_c(&count);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(count, static_cast<size_t>(VURI_W_FUNCTION_COUNT));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(names[i].expanded),
                  std::string(names[i].plain) + "W");

    const vuri_header_value *values = vuri_header_unicode_values_c(&count);
    ASSERT_NE(values, nullptr);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(values[i].actual, values[i].expected) << values[i].expr;
}
