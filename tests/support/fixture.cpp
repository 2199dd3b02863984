// fixture.cpp - temporary folders and the private configuration world.
#include "support/fixture.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vuri_test {

namespace {

void RemoveTree(const std::string &path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link to a folder is unlinked below and its target
  // is left alone.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR *d = opendir(path.c_str())) {
      while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // Following ".." would climb out of the tree and delete its parent.
        if (name == "." || name == "..") continue;
        RemoveTree(path + "/" + name);
      }
      closedir(d);
    }
    // rmdir only removes an empty folder, so the entries have to go first.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace

TempDir::TempDir() {
  const char *base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/vuri-test-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, NUL-terminated
  // copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  path_ = buf.data();
}

TempDir::~TempDir() { RemoveTree(path_); }

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A fatal assertion returns from this function only; the calling test runs on unless it checks
  // for the failure.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
  out << text;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void ConfigFixture::SetUp() {
  // This comes first because root() and the paths built on it dereference dir_.
  dir_ = new TempDir();
  for (const char *sub : {"/home", "/etc", "/dsn"}) {
    mkdir((root() + sub).c_str(), 0700);
  }
  SetEnv("HOME", home().c_str());
  SetEnv("ODBCINI", user_ini().c_str());
  SetEnv("ODBCINSTINI", user_inst().c_str());
  SetEnv("SYSODBCINI", sys_ini().c_str());
  SetEnv("SYSODBCINSTINI", sys_inst().c_str());
  SetEnv("FILEDSNPATH", dsndir().c_str());
}

void ConfigFixture::TearDown() {
  // Undone newest first, because a variable set twice has two entries: if HOME goes from A to B to
  // C, the entries hold A and B, and restoring B then A ends at A.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->had) {
      setenv(it->name.c_str(), it->value.c_str(), 1);
    } else {
      unsetenv(it->name.c_str());
    }
  }
  saved_.clear();
  delete dir_;
  dir_ = nullptr;
}

void ConfigFixture::SetEnv(const char *name, const char *value) {
  const char *old = getenv(name);
  // had tells an unset variable from an empty one. The old value is copied before setenv, which
  // may invalidate the pointer from getenv.
  saved_.push_back({name, old != nullptr, old ? old : ""});
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace vuri_test
