// transparency_direct.cpp - the direct run of the transparency check
// (tests/api_transparency_sqlite.cpp): the steps of transparency_steps.h
// against a driver's own entries, in a process without the driver
// manager, so that the driver's calls to its own exported entries stay
// its own.  Usage: transparency_direct DRIVER CONNECT-STRING.  Prints the
// transcripts, "E " lines (exact) and "S " lines (same values); exits 1
// when the driver cannot be loaded or connected.
#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>

#include "support/transparency_steps.h"

int main(int argc, char **argv) {
  using namespace vuri_test::transparency;
  if (argc != 3) return 2;
  setlocale(LC_ALL, "C.UTF-8");
  void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  Ctx c;
  c.api = DriverApi(lib);
  if (!RunAll(c, argv[2])) return 1;
  for (const std::string &l : c.exact) printf("E %s\n", l.c_str());
  for (const std::string &l : c.same) printf("S %s\n", l.c_str());
  return 0;
}
