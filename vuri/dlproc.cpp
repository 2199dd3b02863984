/*
 * dlproc.cpp - driver libraries and the look-up of driver entries.
 *
 * Every library path the driver manager opens has one dm_dll_t node in
 * the process-wide list from pRoot, newest first.  Nodes are never freed:
 * a closed library keeps its node, and the next open of the same path
 * reuses it.  The node also owns the library's per-driver mutex, so that
 * a driver that is not thread-safe is serialised across every application
 * environment that uses it, and a mutex some per-driver environment still
 * points at never goes away.
 *
 * The list and the nodes are read and changed only under
 * duzavo_global_lock.  _duzavo_getproc also runs in bodies that have
 * released that lock: its slots are atomic, are only ever filled with the
 * one answer the loader gives for a name, and never go back to empty.
 */
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string_view>

#include "hdbc.h"
#include "instlib.h"

static dm_dll_t *pRoot = nullptr;

/* ------------------------------------------------------------------------
 * The W and A forms of each function, worked out from the names once, at
 * compile time: the W form of function i is the function whose name is
 * i's name followed by "W".
 * --------------------------------------------------------------------- */
namespace {

constexpr std::string_view kNames[DM_FN_COUNT] = {
    "UNKNOWN FUNCTION",
#define DM_FN_NAME(name) #name,
    DM_FUNCTIONS(DM_FN_NAME)
#undef DM_FN_NAME
};

struct fn_forms_tab {
  unsigned char w[DM_FN_COUNT];
  unsigned char a[DM_FN_COUNT];
};

constexpr fn_forms_tab make_forms() {
  fn_forms_tab t{};
  for (int i = 1; i < DM_FN_COUNT; i++) {
    std::string_view base = kNames[i];
    for (int j = 1; j < DM_FN_COUNT; j++) {
      std::string_view n = kNames[j];
      if (n.size() != base.size() + 1 || n.substr(0, base.size()) != base)
        continue;
      if (n.back() == 'W') t.w[i] = (unsigned char)j;
      if (n.back() == 'A') t.a[i] = (unsigned char)j;
    }
  }
  return t;
}

constexpr fn_forms_tab kForms = make_forms();
static_assert(kForms.w[DM_FN_SQLConnect] == DM_FN_SQLConnectW, "W forms");
static_assert(kForms.a[DM_FN_SQLGetStmtOption] == DM_FN_SQLGetStmtOptionA,
              "A forms");

/* The base address of the object this code is in (libvuri.so, or the
 * program it is linked into). */
const void *own_object_base() {
  static const void *base = [] {
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&_duzavo_drvenv_proc_slow), &info) == 0)
      return static_cast<const void *>(nullptr);
    return static_cast<const void *>(info.dli_fbase);
  }();
  return base;
}

/* True when the address lies in the driver manager's own object: a
 * driver library that links the driver manager lends us our own exports,
 * and calling one of them from inside a call would enter the discipline
 * again and deadlock on duzavo_global_lock. */
bool is_own_export(void *addr) {
  Dl_info info;
  if (dladdr(addr, &info) == 0) return false;
  return info.dli_fbase != nullptr && info.dli_fbase == own_object_base();
}

}  // namespace

int _duzavo_fn_wide(int fn) {
  return fn > 0 && fn < DM_FN_COUNT ? kForms.w[fn] : 0;
}

int _duzavo_fn_ansi(int fn) {
  return fn > 0 && fn < DM_FN_COUNT ? kForms.a[fn] : 0;
}

/* ------------------------------------------------------------------------
 * The library list.
 * --------------------------------------------------------------------- */

/* Opens the node's library and gives it its mutex: the mutex of another
 * node that holds the same loaded library (two paths naming one file),
 * else its own. */
static void open_node(dm_dll_t *node) {
  /* Drivers load the installer by the name libodbcinst.so.2: ours is
   * loaded first, so that the loader gives them that one. */
  _duzavo_instlib_load();
  node->hdll = dlopen(node->path, RTLD_NOW);
  if (node->hdll == nullptr || node->lock != nullptr) return;
  for (dm_dll_t *o = pRoot; o != nullptr; o = o->next) {
    if (o != node && o->hdll == node->hdll && o->lock != nullptr) {
      node->lock = o->lock;
      return;
    }
  }
  node->lock = &node->own_lock;
}

dm_dll_t *_duzavo_dllopen_node(const char *path) {
  if (path == nullptr) return nullptr;
  for (dm_dll_t *node = pRoot; node != nullptr; node = node->next) {
    if (strcmp(node->path, path) != 0) continue;
    node->refcount++;
    if (node->hdll == nullptr) open_node(node);
    return node;
  }
  dm_dll_t *node = new (std::nothrow) dm_dll_t;
  if (node == nullptr) return nullptr;
  node->path = strdup(path);
  if (node->path == nullptr) {
    delete node;
    return nullptr;
  }
  node->refcount = 1;
  open_node(node);
  node->next = pRoot;
  pRoot = node;
  return node;
}

dm_dll_t *_duzavo_dll_find(const char *path) {
  for (dm_dll_t *node = pRoot; node != nullptr; node = node->next)
    if (path != nullptr && strcmp(node->path, path) == 0) return node;
  return nullptr;
}

void *_duzavo_dllopen(const char *path) {
  dm_dll_t *node = _duzavo_dllopen_node(path);
  return node != nullptr ? node->hdll : nullptr;
}

void *_duzavo_dllproc(void *hdll, const char *name) {
  if (hdll == nullptr || name == nullptr) return nullptr;
  return dlsym(hdll, name);
}

void _duzavo_dllclose_node(dm_dll_t *node) {
  if (node == nullptr) return;
  node->refcount--;
  if (node->refcount == 0 && node->safe_unload && node->hdll != nullptr) {
    dlclose(node->hdll);
    node->hdll = nullptr;
  }
}

static dm_dll_t *node_of(void *hdll) {
  if (hdll == nullptr) return nullptr;
  for (dm_dll_t *node = pRoot; node != nullptr; node = node->next)
    if (node->hdll == hdll) return node;
  return nullptr;
}

int _duzavo_dllclose(void *hdll) {
  dm_dll_t *node = node_of(hdll);
  if (node == nullptr) return -1;
  _duzavo_dllclose_node(node);
  return 0;
}

const char *_duzavo_dllerror(void) { return dlerror(); }

void _duzavo_safe_unload(void *hdll) {
  dm_dll_t *node = node_of(hdll);
  if (node != nullptr) node->safe_unload = 1;
}

/* ------------------------------------------------------------------------
 * Entry look-up.
 * --------------------------------------------------------------------- */

/* The loader is asked once per slot, found or not (kDmProcMissing), so
 * that the version rules' probes of absent ODBC 2 or ODBC 3 forms cost a
 * table read too; the table goes with the library's last user. */
void *_duzavo_drvenv_proc_slow(dm_drvenv_t *de, int fn) {
  if (fn < 1 || fn >= DM_FN_COUNT || de == nullptr) return nullptr;
  /* An entry that resolves to our own export counts as missing. */
  void *p = _duzavo_dllproc(de->hdll, odbcapi_symtab[fn]);
  if (p != nullptr && is_own_export(p)) p = nullptr;
  de->dllproc_tab[fn].store(
      p != nullptr ? p : reinterpret_cast<void *>(kDmProcMissing),
      std::memory_order_release);
  return p;
}

/* ------------------------------------------------------------------------
 * The version rules.
 * --------------------------------------------------------------------- */

int _duzavo_version_rule(const dm_hdbc_t *hdbc, int has_f3, int has_f2) {
  int app = hdbc->henv->odbc_ver;
  int drv = _duzavo_driver_version(hdbc);
  if (!has_f3 || drv != SQL_OV_ODBC3) return 0;
  return app == SQL_OV_ODBC3 || (app == SQL_OV_ODBC2 && !has_f2);
}

int _duzavo_version_rule_stmt(const dm_hdbc_t *hdbc, int has_f3, int has_f2) {
  if (!has_f3) return 0;
  int app = hdbc->henv->odbc_ver;
  int drv = _duzavo_driver_version(hdbc);
  bool odbc2_path = app == SQL_OV_ODBC2 &&
                    (drv == SQL_OV_ODBC2 || (drv == SQL_OV_ODBC3 && has_f2));
  return !odbc2_path;
}
