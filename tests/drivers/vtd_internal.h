// vtd_internal.h - the records and helpers shared by the test driver's
// modules.
//
// The driver keeps all its state in one process-wide record guarded by one
// mutex.  Every ODBC entry builds a Call: the Call counts the thread as
// inside the driver, takes the mutex, logs the arguments, resolves the
// handle, applies the scripted return code, the gate and the delay, and at
// the end files the return code and the diagnostics.  The body of each
// function runs with the mutex held, so bodies need no locking of their
// own; only the gate and the delay release it.
#ifndef VURI_TESTS_VTD_INTERNAL_H
#define VURI_TESTS_VTD_INTERNAL_H

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "vtd.h"

namespace vtd {

// ---------------------------------------------------------------------
// Text: the driver holds all text as UTF-8.  Narrow text is taken as it
// comes (its bytes), wide text (4-byte SQLWCHAR) is converted.

// Decodes caller text with its length (SQL_NTS or a count of units).
std::string FromNarrow(const SQLCHAR *s, SQLLEN len);
std::string FromWide(const SQLWCHAR *s, SQLLEN len);
inline std::string FromText(const SQLCHAR *s, SQLLEN len) { return FromNarrow(s, len); }
inline std::string FromText(const SQLWCHAR *s, SQLLEN len) { return FromWide(s, len); }
std::u32string Utf8ToUcs4(const std::string &s);
std::string Ucs4ToUtf8(const std::u32string &s);

// Copies text into a caller's buffer of `cap` characters of its width,
// cut to cap - 1 and terminated (nothing is written when buf is NULL or
// cap < 1).  Returns the full length in characters; *cut tells whether the
// text did not fit.
SQLLEN PutText(const std::string &utf8, SQLCHAR *buf, SQLLEN cap, bool *cut);
SQLLEN PutText(const std::string &utf8, SQLWCHAR *buf, SQLLEN cap, bool *cut);

// C-escaped, quoted form of text for the log ("a\"b"), W-prefixed when wide.
std::string Quote(const std::string &bytes, bool wide);
std::string Hex(const std::string &bytes);
std::string Ptr(const void *p);

// ---------------------------------------------------------------------
// Scripted results.

struct Column {
  std::string name;
  SQLSMALLINT type = SQL_VARCHAR;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = SQL_NULLABLE;
  bool no_total = false;  // a value cut into pieces reports SQL_NO_TOTAL
};

struct Value {
  bool null = true;
  std::string data;  // UTF-8 text, or the bytes of a binary column
};

struct ResultSet {
  std::vector<Column> cols;
  std::vector<std::vector<Value>> rows;
  SQLLEN rowcount = -1;
};

struct Script {
  std::vector<ResultSet> results;
  int params = -1;                      // -1: count the '?' of the text
  std::map<int, std::string> outputs;   // output parameter values
};

// Parses a result script (see vtd.h); false with *err set on a bad script.
bool ParseScript(const std::string &script_text, Script *out, std::string *err);
// SQL type code of a type name ("VARCHAR", "TYPE_DATE") or number.
bool SqlTypeFromName(const std::string &name, SQLSMALLINT *type);
bool IsBinaryType(SQLSMALLINT sql_type);
bool IsWideType(SQLSMALLINT sql_type);
SQLULEN DefaultColumnSize(SQLSMALLINT sql_type);
const char *SqlTypeName(SQLSMALLINT sql_type);

// ---------------------------------------------------------------------
// Handles.

struct Diag {
  std::string state;
  SQLINTEGER native = 0;
  std::string message;
};

// A kept attribute or option: a number (or pointer) or a text.
struct Attr {
  bool is_text = false;
  SQLULEN num = 0;
  std::string text;
};

struct Env;
struct Dbc;
struct Stmt;
struct Desc;

struct Handle {
  explicit Handle(int k);
  virtual ~Handle() = default;
  int kind;                  // SQL_HANDLE_ENV ... SQL_HANDLE_DESC
  std::string name;          // "E1", "D1", "S1", "X1"
  std::vector<Diag> diags;   // oldest first
  SQLRETURN last_rc = SQL_SUCCESS;
};

struct Env : Handle {
  Env() : Handle(SQL_HANDLE_ENV) {}
  std::map<SQLINTEGER, SQLINTEGER> attrs;
  std::vector<Dbc *> dbcs;
};

struct Dbc : Handle {
  explicit Dbc(Env *e) : Handle(SQL_HANDLE_DBC), env(e) {}
  Env *env;
  bool connected = false;
  std::string dsn, uid;
  std::map<std::string, std::string> browse_keys;  // upper-case keys given so far
  std::map<SQLINTEGER, Attr> attrs;
  std::vector<Stmt *> stmts;
  std::vector<Desc *> descs;  // explicit descriptors
};

struct Desc : Handle {
  Desc(Dbc *d, Stmt *o, int r) : Handle(SQL_HANDLE_DESC), dbc(d), owner(o), role(r) {}
  Dbc *dbc;
  Stmt *owner;   // the statement of an implicit descriptor
  int role;      // 0 ARD, 1 APD, 2 IRD, 3 IPD, -1 explicit
  std::map<std::pair<int, int>, Attr> fields;  // (record, field)
};

struct Binding {
  SQLSMALLINT ctype = SQL_C_CHAR;
  SQLPOINTER ptr = nullptr;
  SQLLEN buflen = 0;
  SQLLEN *ind = nullptr;
};

struct Param {
  SQLSMALLINT io = SQL_PARAM_INPUT;
  SQLSMALLINT ctype = SQL_C_CHAR;
  SQLSMALLINT sqltype = SQL_VARCHAR;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLPOINTER ptr = nullptr;
  SQLLEN buflen = 0;
  SQLLEN *ind = nullptr;
};

struct Stmt : Handle {
  explicit Stmt(Dbc *d);
  ~Stmt() override;
  Dbc *dbc;
  Desc *implicit[4];           // ARD, APD, IRD, IPD
  Desc *app_row = nullptr;     // explicit descriptors put in place of the ARD
  Desc *app_param = nullptr;   // and of the APD
  std::map<SQLINTEGER, Attr> attrs;
  std::string sql;
  bool prepared = false;
  std::string cursor_name;
  // Execution.
  bool executed = false;
  bool cursor_open = false;
  Script script;               // the results of the last execution
  size_t result = 0;           // index of the current result
  SQLLEN row = -1;             // first row of the current rowset; -1 before it
  SQLLEN rowset_rows = 0;      // rows in the current rowset
  SQLLEN position = 0;         // row of the rowset SQLGetData reads (0-based)
  std::map<SQLUSMALLINT, Param> params;
  // Data at execution.
  bool need_data = false;
  std::vector<SQLUSMALLINT> dae_params;
  size_t dae_next = 0;
  int dae_current = -1;
  Value dae_value;                               // data sent so far for dae_current
  std::map<SQLUSMALLINT, std::string> dae_logged;  // values sent, as logged
  // SQLGetData progress on the current row.
  int gd_col = -1;
  size_t gd_offset = 0;
  bool gd_done = false;

  const ResultSet *Current() const;
  SQLULEN AttrNum(SQLINTEGER attr, SQLULEN dflt) const;
};

// ---------------------------------------------------------------------
// Process-wide state.

struct LogRecord {
  std::string line;
  bool done = false;
  SQLRETURN rc = SQL_SUCCESS;
};

struct RcScript {
  std::string func;
  SQLRETURN rc;
  int times;
};

struct InfoValue {
  bool is_text = false;
  std::string text;
  SQLULEN num = 0;
  int size = 4;
};

struct State {
  ~State();
  std::mutex mu;
  std::condition_variable cv;
  std::set<Handle *> live;
  int counters[5] = {0, 0, 0, 0, 0};
  std::vector<LogRecord> log;
  size_t log_base = 0;  // serial number of log[0]
  std::deque<RcScript> rc_scripts;
  std::vector<Diag> pending;
  std::map<std::string, Script> results;
  std::string last_error;
  std::map<std::string, std::string> outputs;
  std::map<int, InfoValue> info;
  std::map<int, int> functions;
  // Gate.
  std::string gate_func;
  bool gate_armed = false;
  bool gate_waiting = false;
  bool gate_open = false;
  Handle *gate_handle = nullptr;
  bool gate_cancelled = false;
  // Concurrency.
  std::atomic<int> active{0};
  std::atomic<int> max_active{0};
  std::atomic<unsigned> delay_us{0};
};

State &S();

// Looks a handle up among the live ones; NULL when it is not a live handle
// of that kind.  Callers hold S().mu.
Handle *Find(const void *h, int kind);
template <class T>
T *FindAs(const void *h, int kind) { return static_cast<T *>(Find(h, kind)); }
// Registers a new handle (names it) / unregisters and deletes one.
void Register(Handle *h);
void Destroy(Handle *h);

// The base ODBC name of an entry: "SQLExecDirectW" -> "SQLExecDirect".
std::string BaseName(const std::string &entry);
// Whether this library exports a name (its traits follow from that).
bool Exported(const char *name);
bool IsOdbc3Driver();
std::string VariantName();

// ---------------------------------------------------------------------
// One call into the driver.

class Call {
 public:
  explicit Call(const char *entry);
  ~Call();
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;

  // Argument logging, in the order of the ODBC prototype.
  Call &Num(const char *key, long long v);
  Call &UNum(const char *key, unsigned long long v);
  Call &Pointer(const char *key, const void *p);
  Call &Raw(const char *key, const std::string &v);
  // Logs a handle argument and returns the live handle, or NULL.
  Handle *Hnd(const char *key, const void *h, int kind);
  Env *EnvArg(const char *key, const void *h) { return static_cast<Env *>(Hnd(key, h, SQL_HANDLE_ENV)); }
  Dbc *DbcArg(const char *key, const void *h) { return static_cast<Dbc *>(Hnd(key, h, SQL_HANDLE_DBC)); }
  Stmt *StmtArg(const char *key, const void *h) { return static_cast<Stmt *>(Hnd(key, h, SQL_HANDLE_STMT)); }
  Desc *DescArg(const char *key, const void *h) { return static_cast<Desc *>(Hnd(key, h, SQL_HANDLE_DESC)); }
  // Logs an input text with its length and returns it decoded.  A negative
  // length other than SQL_NTS makes Start() fail with HY090.
  template <class C>
  std::string Text(const char *key, const C *s, SQLLEN len) {
    bool wide = sizeof(C) != 1;
    if (s == nullptr) {
      Raw(key, "NULL");
      return std::string();
    }
    if (len < 0 && len != SQL_NTS) {
      bad_length_ = true;
      Raw(key, "<bad length>");
      return std::string();
    }
    std::string t = FromText(s, len);
    Raw(key, Quote(t, wide));
    return t;
  }

  // Commits the log line and decides whether the body runs: false for an
  // invalid handle, a scripted code that skips the work, a cancelled gate
  // or a bad text length; Finish() then returns the code.  Diagnostic
  // functions pass keep_diags so that the handle's records stay.
  enum { kKeepDiags = 1, kNoHandle = 2 };
  bool Start(Handle *h, int flags = 0);
  SQLRETURN Finish() { return End(rc_); }
  // Files the body's return code: scripted replacement, pending and
  // default diagnostics, the handle's last return code and the log.
  SQLRETURN End(SQLRETURN rc);

  // Posts a record on the call's handle; Error returns SQL_ERROR, Warn
  // SQL_SUCCESS_WITH_INFO.
  SQLRETURN Error(const char *state, const char *message);
  SQLRETURN Warn(const char *state, const char *message);
  // Adds a logged event line ("@PARAM ...") after this call's line.
  void Event(const std::string &line);
  // Appends an output of the call to its log line ("*OutputHandle=S1").
  void Output(const char *key, const std::string &v);
  // The handle the call was made for (NULL once it is freed).
  Handle *handle() const { return handle_; }

  const std::string &entry() const { return entry_; }
  std::unique_lock<std::mutex> &lock() { return lock_; }

 private:
  std::string entry_;
  std::string line_;
  std::unique_lock<std::mutex> lock_;
  Handle *handle_ = nullptr;
  size_t serial_ = static_cast<size_t>(-1);
  bool keep_diags_ = false;
  bool bad_length_ = false;
  bool scripted_ = false;
  bool has_override_ = false;
  SQLRETURN override_ = SQL_SUCCESS;
  SQLRETURN rc_ = SQL_SUCCESS;
};

// Creation and destruction of driver handles with their lists.  Callers
// hold S().mu.
Env *NewEnv(SQLINTEGER odbc_version);
Dbc *NewDbc(Env *env);
Stmt *NewStmt(Dbc *dbc);
Desc *NewDesc(Dbc *dbc);
void DropStmt(Stmt *s);
void DropDesc(Desc *d);
// Closes a statement's cursor (and its results).
void CloseCursor(Stmt *s);
// The script for an SQL text or catalog key: exact, then "*" for texts.
Script LookupScript(const std::string &key, bool use_default);
// A scripted output text of a function, or NULL.
const std::string *ScriptedOutput(const char *func);

// Copies a text result into the caller's buffer of its width.  cap and
// *len count characters, or bytes when in_bytes is set (SQLGetInfoW,
// attributes, descriptor fields).  A cut text posts 01004 and gives
// SQL_SUCCESS_WITH_INFO.
template <class C, class L>
SQLRETURN PutResult(Call &c, const std::string &text, C *buf, SQLLEN cap, L *len, bool in_bytes) {
  SQLLEN unit = in_bytes ? static_cast<SQLLEN>(sizeof(C)) : 1;
  bool cut;
  SQLLEN n = PutText(text, buf, cap / unit, &cut);
  if (len != nullptr) *len = static_cast<L>(n * unit);
  if (buf != nullptr && cut) return c.Warn("01004", "[vtd] String data, right truncated");
  return SQL_SUCCESS;
}

inline bool Good(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }
const char *RcName(SQLRETURN rc);

// ---------------------------------------------------------------------
// Data conversion between scripted values and application buffers.

// The concrete C type of SQL_C_DEFAULT for a column's SQL type.
SQLSMALLINT DefaultCType(SQLSMALLINT sql_type);
// Size of a fixed-length C type, 0 for the variable ones (char, binary).
SQLLEN FixedCSize(SQLSMALLINT ctype);

// Writes one value into an application buffer as ctype.  *offset is the
// part of a long value already returned by earlier SQLGetData calls (NULL
// for bound columns); on return it has advanced past what was written.
// Returns SQL_SUCCESS, or SQL_SUCCESS_WITH_INFO with 01004 posted, or
// SQL_ERROR with the reason posted on the call.
SQLRETURN PutValue(Call &c, const Column &col, const Value &v, SQLSMALLINT ctype,
                   SQLPOINTER buf, SQLLEN buflen, SQLLEN *ind, size_t *offset);

// Reads a parameter value from an application buffer for the log:
// "NULL", "DATA_AT_EXEC", a quoted text, a number or 0x... bytes.  *dae
// tells whether the value is sent at execution.
std::string ReadParam(const Param &p, SQLPOINTER ptr, SQLLEN *ind, bool *dae);

}  // namespace vtd

// Defines the plain, A and W entries of a text function from one template
// body taking the entry name first; PARAMS(CH) is the parameter list with
// CH for the character type, ARGS the arguments in parentheses.
#define VTD_ARGS(...) __VA_ARGS__
#define VTD_ENTRIES(NAME, BODY, PARAMS, ARGS)                                                   \
  SQLRETURN SQL_API NAME PARAMS(SQLCHAR) { return BODY<SQLCHAR>(#NAME, VTD_ARGS ARGS); }        \
  SQLRETURN SQL_API NAME##A PARAMS(SQLCHAR) { return BODY<SQLCHAR>(#NAME "A", VTD_ARGS ARGS); } \
  SQLRETURN SQL_API NAME##W PARAMS(SQLWCHAR) { return BODY<SQLWCHAR>(#NAME "W", VTD_ARGS ARGS); }

#endif  // VURI_TESTS_VTD_INTERNAL_H
