// test_driver.h - the test side of the test drivers (tests/drivers).
//
// TestDriver loads one variant of the test driver (libvtd_<variant>.so)
// and reaches its control API: scripted results, return codes and
// diagnostics, the call log, the gate and the concurrency counter.  The
// driver manager opening the same path later gets the same loaded library,
// so what a test scripts before connecting is what the driver manager's
// calls meet.  DriverFixture writes the configuration files that name the
// variants.  See tests/drivers/README.md.
#ifndef VURI_TESTS_TEST_DRIVER_H
#define VURI_TESTS_TEST_DRIVER_H

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"

namespace vuri_test {

// <build>/tests/drivers/libvtd_<variant>.so
std::string TestDriverPath(const std::string &variant);

// One line of the driver's call log, taken apart.
struct DriverCall {
  std::string func;  // the entry called ("SQLExecDirectW") or an event ("@PARAM")
  std::vector<std::pair<std::string, std::string>> args;  // as logged; outputs have keys "*Name"
  bool returned = false;
  SQLRETURN rc = SQL_SUCCESS;
  std::string line;

  // The plain ODBC name of the entry: "SQLExecDirect" for "SQLExecDirectW".
  std::string Base() const;
  bool Has(const std::string &key) const;
  // The value as logged ("" when absent): S1, 42, "text", W"text", 0x..., NULL.
  std::string Raw(const std::string &key) const;
  // A logged text without its quotes and escapes.
  std::string Text(const std::string &key) const;
  // Whether a text argument came wide.
  bool Wide(const std::string &key) const;
  long long Num(const std::string &key) const;
};

std::vector<DriverCall> ParseDriverLog(const std::string &log);

class TestDriver {
 public:
  // Loads the variant (RTLD_NOW | RTLD_LOCAL) and resets its state.  A
  // variant that cannot be loaded fails the test; loaded() tells.
  explicit TestDriver(const std::string &variant);
  ~TestDriver();
  TestDriver(const TestDriver &) = delete;
  TestDriver &operator=(const TestDriver &) = delete;

  bool loaded() const { return lib_ != nullptr; }
  const std::string &variant() const { return variant_; }
  const std::string &path() const { return path_; }
  void *library() const { return lib_; }
  // An exported name of the library, NULL when it does not export it.
  void *Entry(const char *name) const;
  template <class F>
  F Fn(const char *name) const { return reinterpret_cast<F>(Entry(name)); }

  void Reset();
  void ScriptRc(const std::string &func, SQLRETURN rc, int times = 1);
  // handle NULL: the next call that fails or warns gets the record.
  void PushDiag(void *handle, const std::string &state, int native, const std::string &message);
  // Fails the test when the script does not parse.
  void SetResult(const std::string &key, const std::string &script_text);
  bool TrySetResult(const std::string &key, const std::string &script_text, std::string *error);
  void SetOutput(const std::string &func, const std::string &text);
  void SetInfoText(int info_type, const std::string &text);
  void SetInfoInt(int info_type, unsigned long value, int size);
  void SetFunction(int function_id, bool supported);

  std::string LogText() const;
  std::vector<DriverCall> Calls() const;
  // The calls of one function: func is an exact entry name or a plain
  // name that matches its plain, A and W entries.
  std::vector<DriverCall> Calls(const std::string &func) const;
  int Count(const std::string &func) const { return static_cast<int>(Calls(func).size()); }
  // The last call of func; an empty DriverCall (func "") when there is none.
  DriverCall Last(const std::string &func) const;
  void ClearLog();

  void GateArm(const std::string &func);
  bool GateWaitEntered(int timeout_ms = 5000);
  void GateRelease();

  int MaxConcurrency() const;
  int ActiveCalls() const;
  void ResetConcurrency();
  void SetDelayUs(unsigned microseconds);

  std::string HandleName(void *handle) const;
  int LiveHandles(int handle_type = 0) const;

 private:
  struct Api;
  std::string variant_;
  std::string path_;
  void *lib_ = nullptr;
  std::unique_ptr<Api> api_;
};

// A configuration world with test drivers: AddDataSource registers a
// variant as the driver "vtd_<variant>" in the user's odbcinst.ini and a
// data source naming it in the user's odbc.ini; both files are rewritten
// each time.  Driver() keeps a TestDriver of a variant for the test.
class DriverFixture : public ConfigFixture {
 protected:
  void TearDown() override;

  // extra: further "Key = Value" lines for the data source's section.
  void AddDataSource(const std::string &dsn, const std::string &variant, const std::string &extra = "");
  // A driver section of its own name; extra lines go into that section.
  void AddDriver(const std::string &name, const std::string &variant, const std::string &extra = "");
  TestDriver &Driver(const std::string &variant);

 private:
  void WriteConfig();
  struct Section {
    std::string name;
    std::string body;
  };
  std::vector<Section> drivers_;
  std::vector<Section> dsns_;
  std::vector<std::pair<std::string, std::string>> dsn_drivers_;
  std::map<std::string, std::unique_ptr<TestDriver>> loaded_;
};

}  // namespace vuri_test

#endif  // VURI_TESTS_TEST_DRIVER_H
