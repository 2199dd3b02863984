/*
 * privlib.cpp - the driver manager's private library folder (privlib.h).
 */
#include "privlib.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/auxv.h>

// Looks up the object holding this very function through its own address, resolves that file's
// real path, and swaps the file name for the private folder and the given name.
std::string _duzavo_private_library_path(const char *name) {
  if (getauxval(AT_SECURE) != 0) return "";
  Dl_info info;
  struct link_map *map = nullptr;
  if (dladdr1(reinterpret_cast<void *>(&_duzavo_private_library_path), &info,
              reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr)
    return "";
  /* The main program's map has an empty name. */
  bool program = map->l_name == nullptr || map->l_name[0] == '\0';
  char real[PATH_MAX];
  // glibc reports argv[0] as dli_fname for the main program, which need not lead to its file.
  if (realpath(program ? "/proc/self/exe" : info.dli_fname, real) == nullptr)
    return "";
  std::string dir(real);
  size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  // With the slash at 8, /usr/lib/libvuri.so becomes /usr/lib.
  dir.resize(slash);
  if (program) dir += "/" VURI_BIN_TO_LIBDIR;
  return dir + "/" VURI_PRIVATE_LIBDIR "/" + name;
}
