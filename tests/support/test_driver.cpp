// test_driver.cpp - loading the test drivers, their control API, the call
// log parser and the driver configuration fixture.
#include "support/test_driver.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>

namespace vuri_test {

std::string TestDriverPath(const std::string &variant) {
  return std::string(VURI_TEST_DRIVER_DIR) + "/libvtd_" + variant + ".so";
}

// ---------------------------------------------------------------------
// The log.

std::string DriverCall::Base() const {
  // One trailing capital W or A is dropped, so "SQLExecDirectW" gives "SQLExecDirect". The test is
  // case-sensitive, which is why "SQLGetData" keeps its final letter.
  if (func.size() > 3 && (func.back() == 'W' || func.back() == 'A')) return func.substr(0, func.size() - 1);
  return func;
}

// Raw() gives "" both for an absent key and for an empty value; this is the call that tells the
// two apart.
bool DriverCall::Has(const std::string &key) const {
  for (auto &kv : args) {
    if (kv.first == key) return true;
  }
  return false;
}

// When a key was logged more than once, the first value wins.
std::string DriverCall::Raw(const std::string &key) const {
  for (auto &kv : args) {
    if (kv.first == key) return kv.second;
  }
  return std::string();
}

bool DriverCall::Wide(const std::string &key) const { return Raw(key).compare(0, 2, "W\"") == 0; }

// Undoes the log's quoting. A value without an opening quote, such as 42 or NULL, comes back as
// logged, so a bare NULL and the text "NULL" look the same here; Raw() keeps the difference.
std::string DriverCall::Text(const std::string &key) const {
  std::string raw = Raw(key);
  // Index of the first character of the text: 2 after W", 1 after a plain quote, npos when the
  // value is not quoted.
  size_t i = raw.compare(0, 2, "W\"") == 0 ? 2 : raw.compare(0, 1, "\"") == 0 ? 1 : std::string::npos;
  if (i == std::string::npos) return raw;
  std::string out;
  // Stopping one short of the end leaves out the closing quote.
  for (; i + 1 < raw.size(); i++) {
    char c = raw[i];
    // A backslash starts an escape only if a character other than the closing quote can follow it;
    // otherwise it is kept as text.
    if (c != '\\' || i + 2 >= raw.size()) {
      out.push_back(c);
      continue;
    }
    char e = raw[++i];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'x':
        // For \x41, i stands on the x: the two digits after it give 0x41, 'A', and i then moves to
        // the last digit, which the loop's own i++ passes.
        out.push_back(static_cast<char>(strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16)));
        i += 2;
        break;
      default: out.push_back(e);
    }
  }
  return out;
}

// Base 0 reads decimal, 0x hexadecimal and leading-zero octal alike, so handles and flags logged
// as 0x... work too. An absent key or a value that does not begin with a number gives 0.
long long DriverCall::Num(const std::string &key) const { return strtoll(Raw(key).c_str(), nullptr, 0); }

// The return codes ParseLine can read by name. A name that is not listed leaves rc at its default,
// SQL_SUCCESS, so a new code in the log needs an entry here.
static const std::pair<const char *, SQLRETURN> kRcNames[] = {
    {"SQL_SUCCESS", SQL_SUCCESS},       {"SQL_SUCCESS_WITH_INFO", SQL_SUCCESS_WITH_INFO},
    {"SQL_ERROR", SQL_ERROR},           {"SQL_INVALID_HANDLE", SQL_INVALID_HANDLE},
    {"SQL_NO_DATA", SQL_NO_DATA},       {"SQL_NEED_DATA", SQL_NEED_DATA},
    {"SQL_STILL_EXECUTING", SQL_STILL_EXECUTING},
};

// Splits a line of the form: func key=value key="text" => SQL_ERROR. The function name ends at the
// first space; a line without a space is a name alone, with no arguments and returned false.
static DriverCall ParseLine(const std::string &line) {
  DriverCall call;
  call.line = line;
  size_t i = line.find(' ');
  call.func = line.substr(0, i);
  while (i != std::string::npos && i < line.size()) {
    while (i < line.size() && line[i] == ' ') i++;
    // Tested only where a new argument could start, so an arrow inside a quoted text is never
    // taken for the return code.
    if (line.compare(i, 3, "=> ") == 0) {
      std::string rc = line.substr(i + 3);
      call.returned = true;
      for (auto &n : kRcNames) {
        if (rc == n.first) call.rc = n.second;
      }
      break;
    }
    size_t eq = line.find('=', i);
    if (eq == std::string::npos) break;
    std::string key = line.substr(i, eq - i);
    size_t v = eq + 1, end = v;
    // A quoted value may contain spaces and '=', so its end is found by walking to the closing
    // quote and stepping over each backslash together with the character after it. The quotes stay
    // in the value, since Text() and Wide() need them.
    if (line.compare(v, 1, "\"") == 0 || line.compare(v, 2, "W\"") == 0) {
      end = line.find('"', v) + 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      end++;
    } else {
      end = line.find(' ', v);
    }
    // Covers both an unquoted last value, where find gave npos, and a quoted text that is cut off
    // before its closing quote.
    if (end > line.size()) end = line.size();
    call.args.emplace_back(key, line.substr(v, end - v));
    i = end;
  }
  return call;
}

std::vector<DriverCall> ParseDriverLog(const std::string &log) {
  std::vector<DriverCall> calls;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t nl = log.find('\n', pos);
    // The last line counts even without a newline; empty lines are skipped.
    if (nl == std::string::npos) nl = log.size();
    if (nl > pos) calls.push_back(ParseLine(log.substr(pos, nl - pos)));
    pos = nl + 1;
  }
  return calls;
}

// ---------------------------------------------------------------------
// The control API, resolved from the library.

struct TestDriver::Api {
  // dlsym returns untyped addresses, so the compiler cannot check these signatures against the
  // library's exports: they must be changed together. A new member also needs its Resolve() call
  // in the constructor.
  void (*reset)();
  size_t (*log_text)(char *, size_t);
  void (*log_clear)();
  void (*script_rc)(const char *, short, int);
  int (*push_diag)(void *, const char *, int, const char *);
  int (*set_result)(const char *, const char *);
  int (*last_error)(char *, int);
  void (*set_output)(const char *, const char *);
  void (*set_info_text)(int, const char *);
  void (*set_info_int)(int, unsigned long, int);
  void (*set_function)(int, int);
  void (*gate_arm)(const char *);
  int (*gate_wait_entered)(int);
  void (*gate_release)();
  int (*max_concurrency)();
  int (*active_calls)();
  void (*reset_concurrency)();
  void (*set_delay_us)(unsigned);
  int (*handle_name)(void *, char *, int);
  int (*live_handles)(int);
};

// F is deduced from the Api member that receives the address, so the cast always fits the declared
// signature.
template <class F>
static bool Resolve(void *lib, const char *name, F *out) {
  *out = reinterpret_cast<F>(dlsym(lib, name));
  return *out != nullptr;
}

TestDriver::TestDriver(const std::string &variant)
    : variant_(variant), path_(TestDriverPath(variant)), api_(new Api()) {
  // RTLD_LOCAL keeps the driver's exported ODBC names out of the global scope, where they could be
  // bound in place of the driver manager's functions of the same names.
  lib_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib_ == nullptr) {
    const char *err = dlerror();
    ADD_FAILURE() << "cannot load " << path_ << ": " << (err ? err : "?");
    return;
  }
  Api &a = *api_;
  bool ok = Resolve(lib_, "vtd_reset", &a.reset) && Resolve(lib_, "vtd_log_text", &a.log_text) &&
            Resolve(lib_, "vtd_log_clear", &a.log_clear) && Resolve(lib_, "vtd_script_rc", &a.script_rc) &&
            Resolve(lib_, "vtd_push_diag", &a.push_diag) && Resolve(lib_, "vtd_set_result", &a.set_result) &&
            Resolve(lib_, "vtd_last_error", &a.last_error) && Resolve(lib_, "vtd_set_output", &a.set_output) &&
            Resolve(lib_, "vtd_set_info_text", &a.set_info_text) &&
            Resolve(lib_, "vtd_set_info_int", &a.set_info_int) &&
            Resolve(lib_, "vtd_set_function", &a.set_function) && Resolve(lib_, "vtd_gate_arm", &a.gate_arm) &&
            Resolve(lib_, "vtd_gate_wait_entered", &a.gate_wait_entered) &&
            Resolve(lib_, "vtd_gate_release", &a.gate_release) &&
            Resolve(lib_, "vtd_max_concurrency", &a.max_concurrency) &&
            Resolve(lib_, "vtd_active_calls", &a.active_calls) &&
            Resolve(lib_, "vtd_reset_concurrency", &a.reset_concurrency) &&
            Resolve(lib_, "vtd_set_delay_us", &a.set_delay_us) &&
            Resolve(lib_, "vtd_handle_name", &a.handle_name) && Resolve(lib_, "vtd_live_handles", &a.live_handles);
  // The chain stops at the first missing name and leaves later pointers null. Setting lib_ to null
  // marks the whole driver as unloaded, so no partly filled Api is ever called.
  if (!ok) {
    ADD_FAILURE() << path_ << " lacks the vtd control API";
    dlclose(lib_);
    lib_ = nullptr;
    return;
  }
  // dlopen hands back a library that is already loaded together with its current state, so scripts
  // and log entries from an earlier user have to be cleared.
  a.reset();
}

TestDriver::~TestDriver() {
  if (lib_ != nullptr) {
    api_->gate_release();  // never leave a thread waiting at the gate
    dlclose(lib_);
  }
}

void *TestDriver::Entry(const char *name) const { return lib_ ? dlsym(lib_, name) : nullptr; }

// Every control call goes through here, so that an unloaded driver (the
// test has already failed) is a no-op instead of a crash.
#define VTD_API(call, fallback) (lib_ != nullptr ? api_->call : (fallback))

// Where the control function returns nothing, the fallback is void(), because both branches of the
// conditional must then have type void.
void TestDriver::Reset() { VTD_API(reset(), void()); }

void TestDriver::ScriptRc(const std::string &func, SQLRETURN rc, int times) {
  VTD_API(script_rc(func.c_str(), rc, times), void());
}

void TestDriver::PushDiag(void *handle, const std::string &state, int native, const std::string &message) {
  // The fallback 0 counts as success, so an unloaded driver adds no second, misleading failure
  // here.
  int rc = VTD_API(push_diag(handle, state.c_str(), native, message.c_str()), 0);
  EXPECT_EQ(0, rc) << "vtd_push_diag on a handle the driver does not know";
}

// Returns false without touching *error when the driver is not loaded. error may be null if the
// caller does not want the parser's message.
bool TestDriver::TrySetResult(const std::string &key, const std::string &script_text, std::string *error) {
  if (lib_ == nullptr) return false;
  if (api_->set_result(key.c_str(), script_text.c_str()) == 0) return true;
  char buf[512];
  api_->last_error(buf, sizeof buf);
  if (error != nullptr) *error = buf;
  return false;
}

void TestDriver::SetResult(const std::string &key, const std::string &script_text) {
  std::string error;
  EXPECT_TRUE(TrySetResult(key, script_text, &error)) << "bad result script for " << key << ": " << error;
}

void TestDriver::SetOutput(const std::string &func, const std::string &text) {
  VTD_API(set_output(func.c_str(), text.c_str()), void());
}

void TestDriver::SetInfoText(int info_type, const std::string &text) {
  VTD_API(set_info_text(info_type, text.c_str()), void());
}

void TestDriver::SetInfoInt(int info_type, unsigned long value, int size) {
  VTD_API(set_info_int(info_type, value, size), void());
}

void TestDriver::SetFunction(int function_id, bool supported) {
  VTD_API(set_function(function_id, supported ? 1 : 0), void());
}

std::string TestDriver::LogText() const {
  if (lib_ == nullptr) return std::string();
  // The log may grow between the two calls; the second one takes what fits.
  size_t n = api_->log_text(nullptr, 0);
  // The spare 4096 bytes leave room for lines logged in between and for the terminator: a length
  // of 100 gives a buffer of 4196.
  std::vector<char> buf(n + 4096);
  api_->log_text(buf.data(), buf.size());
  return std::string(buf.data());
}

std::vector<DriverCall> TestDriver::Calls() const { return ParseDriverLog(LogText()); }

std::vector<DriverCall> TestDriver::Calls(const std::string &func) const {
  std::vector<DriverCall> out;
  for (DriverCall &c : Calls()) {
    // "SQLPrepare" finds both SQLPrepare and SQLPrepareW, while "SQLPrepareW" finds the wide entry
    // only.
    if (c.func == func || c.Base() == func) out.push_back(c);
  }
  return out;
}

DriverCall TestDriver::Last(const std::string &func) const {
  std::vector<DriverCall> calls = Calls(func);
  // The empty DriverCall has rc SQL_SUCCESS, so a test that must know the call happened should
  // check func or returned as well.
  return calls.empty() ? DriverCall() : calls.back();
}

void TestDriver::ClearLog() { VTD_API(log_clear(), void()); }
void TestDriver::GateArm(const std::string &func) { VTD_API(gate_arm(func.c_str()), void()); }
bool TestDriver::GateWaitEntered(int timeout_ms) { return VTD_API(gate_wait_entered(timeout_ms), 0) != 0; }
void TestDriver::GateRelease() { VTD_API(gate_release(), void()); }
int TestDriver::MaxConcurrency() const { return VTD_API(max_concurrency(), 0); }
int TestDriver::ActiveCalls() const { return VTD_API(active_calls(), 0); }
void TestDriver::ResetConcurrency() { VTD_API(reset_concurrency(), void()); }
void TestDriver::SetDelayUs(unsigned microseconds) { VTD_API(set_delay_us(microseconds), void()); }

std::string TestDriver::HandleName(void *handle) const {
  char buf[32] = "";
  VTD_API(handle_name(handle, buf, sizeof buf), 0);
  return buf;
}

int TestDriver::LiveHandles(int handle_type) const { return VTD_API(live_handles(handle_type), 0); }

#undef VTD_API

// ---------------------------------------------------------------------
// The configuration fixture.

void DriverFixture::TearDown() {
  // Destroying the drivers releases their gates and closes the libraries while the configuration
  // world still exists. References obtained from Driver() end here.
  loaded_.clear();
  ConfigFixture::TearDown();
}

void DriverFixture::AddDriver(const std::string &name, const std::string &variant, const std::string &extra) {
  for (Section &s : drivers_) {
    // The first registration of a name stands; a later call with another variant or other extra
    // lines changes nothing.
    if (s.name == name) return;
  }
  drivers_.push_back(Section{name, "Driver = " + TestDriverPath(variant) + "\n" + extra});
  WriteConfig();
}

void DriverFixture::AddDataSource(const std::string &dsn, const std::string &variant, const std::string &extra) {
  std::string driver = "vtd_" + variant;
  // No extra lines are passed on. A test that needs some in the driver's section calls AddDriver
  // with the name "vtd_<variant>" first, and that section is then kept.
  AddDriver(driver, variant);
  dsns_.push_back(Section{dsn, "Driver = " + driver + "\n" + extra});
  dsn_drivers_.emplace_back(dsn, driver);
  WriteConfig();
}

TestDriver &DriverFixture::Driver(const std::string &variant) {
  // The reference stays good as more variants are added, since map elements do not move. A variant
  // that failed to load is kept too and not tried again.
  std::unique_ptr<TestDriver> &d = loaded_[variant];
  if (!d) d.reset(new TestDriver(variant));
  return *d;
}

static void AppendSection(std::string *out, const std::string &name, const std::string &body) {
  *out += "[" + name + "]\n" + body;
  // Extra lines may come without a final newline; without this the blank line that separates
  // sections would be lost.
  if (!body.empty() && body.back() != '\n') *out += "\n";
  *out += "\n";
}

// Builds both files in full from the recorded sections, so text a test wrote into them by hand
// does not survive the next AddDriver or AddDataSource that registers something.
void DriverFixture::WriteConfig() {
  std::string inst, ini, list;
  for (const Section &s : drivers_) list += s.name + " = Installed\n";
  AppendSection(&inst, "ODBC Drivers", list);
  for (const Section &s : drivers_) AppendSection(&inst, s.name, s.body);
  list.clear();
  for (auto &d : dsn_drivers_) list += d.first + " = " + d.second + "\n";
  AppendSection(&ini, "ODBC Data Sources", list);
  for (const Section &s : dsns_) AppendSection(&ini, s.name, s.body);
  WriteFile(user_inst(), inst);
  WriteFile(user_ini(), ini);
}

}  // namespace vuri_test
