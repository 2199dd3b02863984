// fixture.h - a private configuration world for one test.
//
// ConfigFixture makes a temporary folder and points HOME, ODBCINI,
// ODBCINSTINI, SYSODBCINI, SYSODBCINSTINI and FILEDSNPATH into it, so no
// test ever reads or writes the real /usr/local/etc or the real home
// folder.  The folder and the variables go when the fixture goes.
#ifndef VURI_TESTS_FIXTURE_H
#define VURI_TESTS_FIXTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vuri_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes text to a file, replacing it.  Fails the test on error.
void WriteFile(const std::string &path, const std::string &text);
// Reads a whole file; empty when it does not exist.
std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);

// The environment variables the configuration search reads, all set to
// files inside one temporary folder <dir>:
//   HOME=<dir>/home         ODBCINI=<dir>/home/.odbc.ini
//   ODBCINSTINI=<dir>/home/.odbcinst.ini
//   SYSODBCINI=<dir>/etc/odbc.ini   SYSODBCINSTINI=<dir>/etc/odbcinst.ini
//   FILEDSNPATH=<dir>/dsn
// The folders exist; the files do not until a test writes them.
// Tests that need another layout call Set/Unset themselves; every variable
// the fixture touched is restored when it ends.
class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets (or with nullptr unsets) an environment variable, remembering the
  // old value for TearDown.
  void SetEnv(const char *name, const char *value);

  std::string root() const { return dir_->path(); }
  std::string home() const { return root() + "/home"; }
  std::string etc() const { return root() + "/etc"; }
  std::string dsndir() const { return root() + "/dsn"; }
  std::string user_ini() const { return home() + "/.odbc.ini"; }
  std::string user_inst() const { return home() + "/.odbcinst.ini"; }
  std::string sys_ini() const { return etc() + "/odbc.ini"; }
  std::string sys_inst() const { return etc() + "/odbcinst.ini"; }

 private:
  TempDir *dir_ = nullptr;
  struct Saved { std::string name; bool had; std::string value; };
  std::vector<Saved> saved_;
};

}  // namespace vuri_test

#endif  // VURI_TESTS_FIXTURE_H
