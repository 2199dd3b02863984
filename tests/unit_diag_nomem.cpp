// unit_diag_nomem.cpp - a push that finds no memory keeps the list.
//
// The unit test binary is linked with -Wl,--wrap=strdup (tests/CMakeLists.txt),
// so the copy a record makes of its own message comes through __wrap_strdup
// below, which fails while g_fail_strdup is set and otherwise hands the call
// to the real strdup.
#include <string.h>

#include <atomic>

#include <gtest/gtest.h>

#include "vuri.h"

namespace {
std::atomic<bool> g_fail_strdup{false};
}  // namespace

// The real strdup, made with malloc, whose blocks unit_pool.cpp's scan
// follows.
extern "C" char *__wrap_strdup(const char *s) {
  if (g_fail_strdup.load()) return nullptr;
  size_t n = strlen(s) + 1;
  char *p = static_cast<char *>(malloc(n));
  if (p != nullptr) memcpy(p, s, n);
  return p;
}

namespace {

// The record posted when a driver library cannot be opened copies the
// loader's text; without memory for that copy the new record is lost, but
// the records the handle already held stay, whether the list had room or
// was full.
TEST(DiagListNoMemory, PushWithoutMemoryKeepsTheList) {
  for (int held : {0, 2, 64}) {
    SCOPED_TRACE(held);
    dm_err_t *list = nullptr;
    for (int i = 0; i < held; i++) list = _duzavo_pushsqlerr(list, en_HY010, nullptr);
    ASSERT_EQ(held, error_rec_count(list));
    g_fail_strdup = true;
    dm_err_t *after = _duzavo_pushsqlerr(list, en_00000, "cannot open shared object file");
    g_fail_strdup = false;
    EXPECT_EQ(list, after);
    EXPECT_EQ(held, error_rec_count(after));
    _duzavo_freesqlerrlist(after);
  }
}

}  // namespace
