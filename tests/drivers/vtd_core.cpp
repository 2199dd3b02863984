// vtd_core.cpp - the test driver's state, call log, scripts, gate,
// handle registry, text helpers and control API.
#include "vtd_internal.h"

#include <dlfcn.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace vtd {

// The state lives as long as the library: when the library is closed (or
// the process ends) the handles still live go with it.
State &S() {
  // A function-local static is built on the first call, and the language makes that first call
  // thread-safe. Its destructor runs at unload or exit, which is what releases the remaining
  // handles.
  static State state;
  return state;
}

State::~State() {
  // Deletes directly rather than through Destroy(), which would erase from live while this loop is
  // still walking it.
  for (Handle *h : live) delete h;
}

// ---------------------------------------------------------------------
// Text.

std::string FromNarrow(const SQLCHAR *s, SQLLEN len) {
  if (s == nullptr) return std::string();
  const char *p = reinterpret_cast<const char *>(s);
  // SQL_NTS is itself a negative number, so it has to be recognised before the next test turns
  // negative lengths into an empty string.
  if (len == SQL_NTS) return std::string(p);
  if (len < 0) return std::string();
  return std::string(p, static_cast<size_t>(len));
}

static void AppendUtf8(std::string *out, char32_t c) {
  // Surrogate values and anything above U+10FFFF have no UTF-8 form. Replacing them first means
  // the branches below only see encodable code points. Example: U+20AC falls in the three-byte
  // branch and gives E2 82 AC.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// len counts SQLWCHAR units, not bytes, so callers holding a byte length must divide first.
// SQL_NTS reads up to the terminating zero; other negative lengths give an empty string.
std::string FromWide(const SQLWCHAR *s, SQLLEN len) {
  std::string out;
  if (s == nullptr || (len < 0 && len != SQL_NTS)) return out;
  for (SQLLEN i = 0; len == SQL_NTS ? s[i] != 0 : i < len; i++) {
    AppendUtf8(&out, static_cast<char32_t>(s[i]));
  }
  return out;
}

std::string Ucs4ToUtf8(const std::u32string &s) {
  std::string out;
  for (char32_t c : s) AppendUtf8(&out, c);
  return out;
}

// Decodes UTF-8; a byte that does not start a valid sequence becomes
// U+FFFD, so every input converts.
std::u32string Utf8ToUcs4(const std::string &s) {
  // The lead byte tells how many continuation bytes follow and supplies the top bits of the code
  // point; each continuation byte then adds six bits.
  std::u32string out;
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t c;
    if (b < 0x80) {
      out.push_back(b);
      i++;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07;
    } else {
      out.push_back(0xFFFD);
      i++;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; k++) {
      // The bound is tested before the byte is read, so a sequence cut off by the end of the
      // string counts as broken instead of reading past it.
      if (i + k >= n || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only the lead byte is skipped, so the bytes after it are looked at again on their own.
      // Example: E2 82 41 gives U+FFFD, U+FFFD, 'A'; the 'A' is not swallowed.
      i++;
      continue;
    }
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

// Returns the full length whatever was copied, so a caller can report the size needed. The cut
// flag is set when no room is left for the terminator: "abc" with cap 3 stores "ab", returns 3 and
// sets it, while cap 4 holds everything. A null buffer or a cap of 0 writes nothing.
SQLLEN PutText(const std::string &utf8, SQLCHAR *buf, SQLLEN cap, bool *cut) {
  SQLLEN len = static_cast<SQLLEN>(utf8.size());
  *cut = len >= cap;
  if (buf != nullptr && cap > 0) {
    SQLLEN n = len < cap ? len : cap - 1;
    memcpy(buf, utf8.data(), static_cast<size_t>(n));
    buf[n] = 0;
  }
  return len;
}

// Same contract as the narrow form, but cap and the result count SQLWCHAR units. The text is
// decoded first, so a cut falls between characters and not inside a UTF-8 sequence.
SQLLEN PutText(const std::string &utf8, SQLWCHAR *buf, SQLLEN cap, bool *cut) {
  std::u32string w = Utf8ToUcs4(utf8);
  SQLLEN len = static_cast<SQLLEN>(w.size());
  *cut = len >= cap;
  if (buf != nullptr && cap > 0) {
    SQLLEN n = len < cap ? len : cap - 1;
    for (SQLLEN i = 0; i < n; i++) buf[i] = static_cast<SQLWCHAR>(w[i]);
    buf[n] = 0;
  }
  return len;
}

// Makes a value fit on one log line: quotes, backslashes and control characters are escaped. Bytes
// from 0x80 up pass through, so UTF-8 text stays readable. The W prefix tells wide arguments from
// narrow ones.
std::string Quote(const std::string &bytes, bool wide) {
  std::string out = wide ? "W\"" : "\"";
  for (unsigned char c : bytes) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          // Two digits are printed for each control byte, so 0x07 becomes \x07. The loop variable
          // is unsigned, which keeps bytes above 0x7F from looking negative and landing here.
          snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += '"';
  return out;
}

// The bytes 0A FF give "0x0AFF", and no bytes give just "0x". PutValue() drops the prefix with
// substr(2), so it must stay two characters long.
std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "0x";
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string Ptr(const void *p) {
  // What %p prints for a null pointer differs between C libraries; a fixed word keeps the log the
  // same everywhere.
  if (p == nullptr) return "NULL";
  char buf[32];
  snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

const char *RcName(SQLRETURN rc) {
  switch (rc) {
    case SQL_SUCCESS: return "SQL_SUCCESS";
    case SQL_SUCCESS_WITH_INFO: return "SQL_SUCCESS_WITH_INFO";
    case SQL_ERROR: return "SQL_ERROR";
    case SQL_INVALID_HANDLE: return "SQL_INVALID_HANDLE";
    case SQL_NO_DATA: return "SQL_NO_DATA";
    case SQL_NEED_DATA: return "SQL_NEED_DATA";
    case SQL_STILL_EXECUTING: return "SQL_STILL_EXECUTING";
    default: return "?";
  }
}

// ---------------------------------------------------------------------
// Handles.

static const char kKindLetter[] = "?EDSX";

Handle::Handle(int k) : kind(k) {}

Stmt::Stmt(Dbc *d) : Handle(SQL_HANDLE_STMT), dbc(d) {
  for (int i = 0; i < 4; i++) implicit[i] = nullptr;
}

Stmt::~Stmt() {}

// Gives nullptr before execution and again once result has moved past the last scripted one. The
// pointer leads into this statement's script, so it must not be kept after the script changes.
const ResultSet *Stmt::Current() const {
  if (!executed || result >= script.results.size()) return nullptr;
  return &script.results[result];
}

SQLULEN Stmt::AttrNum(SQLINTEGER attr, SQLULEN dflt) const {
  auto it = attrs.find(attr);
  return it == attrs.end() ? dflt : it->second.num;
}

// Names a handle by its kind letter and a running number, so the first two statements are S1 and
// S2. A number is not given out again when its handle is freed. Takes no lock itself: the caller
// must already hold the state's mutex, as for Destroy() and Find().
void Register(Handle *h) {
  State &st = S();
  h->name = std::string(1, kKindLetter[h->kind]) + std::to_string(++st.counters[h->kind]);
  st.live.insert(h);
}

void Destroy(Handle *h) {
  State &st = S();
  st.live.erase(h);
  // Without this the gate would keep pointing at freed memory. A call held there notices the loss
  // itself, through StillLive().
  if (st.gate_handle == h) st.gate_handle = nullptr;
  delete h;
}

// Turns a pointer from the application into a handle, or nullptr if it is unknown or of another
// kind.
Handle *Find(const void *h, int kind) {
  if (h == nullptr) return nullptr;
  Handle *p = static_cast<Handle *>(const_cast<void *>(h));
  auto &live = S().live;
  // The address is looked up before anything is read through it, so a freed or made-up pointer is
  // refused without being dereferenced. Only after that may kind be read.
  if (live.find(p) == live.end()) return nullptr;
  return p->kind == kind ? p : nullptr;
}

std::string BaseName(const std::string &entry) {
  // Entries ending in W or A whose plain form exists are suffixed forms;
  // the ODBC names themselves never end in an upper-case W or A.
  if (entry.size() > 3 && (entry.back() == 'W' || entry.back() == 'A')) {
    // The last letter alone decides: "SQLConnectW" becomes "SQLConnect", and "SQLFetch" comes back
    // unchanged.
    return entry.substr(0, entry.size() - 1);
  }
  return entry;
}

// This library's own handle and load address, found through one of its
// functions, to ask the loader which names the variant exports.
struct Self {
  // Both fields stay null when the loader can't identify the library; Exported() then answers
  // false for every name.
  void *handle = nullptr;
  void *base = nullptr;
};

static const Self &SelfLib() {
  static const Self self = [] {
    Self s;
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&vtd_reset), &info) != 0 && info.dli_fname != nullptr) {
      // RTLD_NOLOAD yields a handle only for a library that is already loaded, so no second copy
      // with its own state can appear.
      s.handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
      s.base = info.dli_fbase;
    }
    return s;
  }();
  return self;
}

// A look-up through the handle also searches the libraries the driver
// depends on; only a name defined in the driver itself counts.
bool Exported(const char *name) {
  const Self &self = SelfLib();
  void *p = self.handle != nullptr ? dlsym(self.handle, name) : nullptr;
  Dl_info info;
  // Comparing load addresses rejects a function of the same name that comes from a dependency,
  // such as a driver manager. The order matters too: info is only read once dladdr() has filled
  // it.
  return p != nullptr && dladdr(p, &info) != 0 && info.dli_fbase == self.base;
}

bool IsOdbc3Driver() {
  // SQLAllocHandle arrived with ODBC 3, so exporting it marks the variant. The answer is kept
  // because the exports don't change while the library is loaded.
  static const bool odbc3 = Exported("SQLAllocHandle");
  return odbc3;
}

// Cuts the variant out of the library's file name: "/tmp/libvtd_abc.so.1" loses its directory,
// then the "libvtd_" prefix, then everything from ".so" on, leaving "abc".
std::string VariantName() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&vtd_reset), &info) == 0 || info.dli_fname == nullptr) {
    return "?";
  }
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.compare(0, 7, "libvtd_") == 0) base = base.substr(7);
  size_t dot = base.find(".so");
  if (dot != std::string::npos) base = base.substr(0, dot);
  return base;
}

// ---------------------------------------------------------------------
// Calls.

Call::Call(const char *entry) : entry_(entry), line_(entry) {
  State &st = S();
  // Counted before the lock is taken, so threads queuing for the mutex count as being inside the
  // driver. Counting after it would hide most overlap, since the lock lets one body run at a time.
  int now = ++st.active;
  int seen = st.max_active.load();
  // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once this
  // thread has stored its value or another has stored one at least as large.
  while (now > seen && !st.max_active.compare_exchange_weak(seen, now)) {
  }
  // Held until the destructor, apart from the gate wait and the delay in Start(), so a call's body
  // can use the shared state freely.
  lock_ = std::unique_lock<std::mutex>(st.mu);
}

Call::~Call() {
  // unlock() throws on a lock that isn't owned, hence the question first.
  if (lock_.owns_lock()) lock_.unlock();
  --S().active;
}

// Adds " key=value" to the line being prepared and returns the call for chaining. Start() copies
// that line into the log, so arguments must be added before it; later values go through Output().
Call &Call::Raw(const char *key, const std::string &v) {
  line_ += ' ';
  line_ += key;
  line_ += '=';
  line_ += v;
  return *this;
}

Call &Call::Num(const char *key, long long v) { return Raw(key, std::to_string(v)); }
Call &Call::UNum(const char *key, unsigned long long v) { return Raw(key, std::to_string(v)); }
Call &Call::Pointer(const char *key, const void *p) { return Raw(key, Ptr(p)); }

// Logs a handle argument by name, as NULL, or as "?" and its address when it is unknown or of the
// wrong kind. It doesn't fail the call itself: the null it returns makes Start() answer
// SQL_INVALID_HANDLE.
Handle *Call::Hnd(const char *key, const void *h, int kind) {
  Handle *found = Find(h, kind);
  if (h == nullptr) {
    Raw(key, "NULL");
  } else if (found == nullptr) {
    Raw(key, "?" + Ptr(h));
  } else {
    Raw(key, found->name);
  }
  return found;
}

// Takes the first scripted code for this entry (exact name first, then
// the plain name) and counts it down.
static bool TakeScript(const std::string &entry, SQLRETURN *rc) {
  auto &q = S().rc_scripts;
  std::string base = BaseName(entry);
  // The whole queue is searched for the exact name before the plain one, so a script for
  // "SQLConnectW" wins over an older one for "SQLConnect".
  for (const std::string &name : {entry, base}) {
    for (auto it = q.begin(); it != q.end(); ++it) {
      if (it->func != name) continue;
      *rc = it->rc;
      // A script queued with times 2 answers two calls and then leaves the queue. Erasing ends the
      // iterator's life, so the return must follow at once.
      if (--it->times <= 0) q.erase(it);
      return true;
    }
  }
  return false;
}

static bool GateMatches(const std::string &entry) {
  State &st = S();
  // A gate armed with a plain name also catches the W and A forms; one armed with a suffixed name
  // catches that form alone.
  return st.gate_armed && (st.gate_func == entry || st.gate_func == BaseName(entry));
}

// True while h (which may be NULL for calls without a handle) is still a
// live handle after the lock was given up for a while.
static bool StillLive(Handle *h) { return h == nullptr || S().live.count(h) != 0; }

// Runs everything that comes before a call's body. True means the body should run; false means rc_
// already holds the answer. The order decides who wins: a bad handle, then a scripted failure, the
// gate, the delay, and last a bad length.
bool Call::Start(Handle *h, int flags) {
  State &st = S();
  handle_ = h;
  keep_diags_ = (flags & kKeepDiags) != 0;
  serial_ = st.log_base + st.log.size();
  // Logged before anything can fail or block, so refused calls appear too and a held call is
  // visible while it waits.
  st.log.push_back(LogRecord{line_, false, SQL_SUCCESS});
  if (h == nullptr && (flags & kNoHandle) == 0) {
    rc_ = SQL_INVALID_HANDLE;
    return false;
  }
  // Diagnostics belong to the latest call on a handle, so the previous ones go, except for calls
  // that are meant to read them.
  if (h != nullptr && !keep_diags_) h->diags.clear();

  SQLRETURN scripted;
  if (TakeScript(entry_, &scripted)) {
    scripted_ = true;
    // A scripted success still lets the body run and only replaces its code in End(); a scripted
    // failure skips the body.
    if (Good(scripted)) {
      has_override_ = true;
      override_ = scripted;
    } else {
      rc_ = scripted;
      return false;
    }
  }

  if (GateMatches(entry_)) {
    // Disarmed on entry, so one arming holds one call. The waiting flag together with a closed
    // gate is what vtd_gate_wait_entered() looks for, and the notify wakes it.
    st.gate_armed = false;
    st.gate_waiting = true;
    st.gate_open = false;
    st.gate_cancelled = false;
    st.gate_handle = h;
    st.cv.notify_all();
    // Waiting gives up the mutex, so other driver calls and the control API go on meanwhile. The
    // condition is checked again on each wake-up, which covers spurious ones and notifies meant
    // for others.
    st.cv.wait(lock_, [&] { return st.gate_open; });
    st.gate_waiting = false;
    bool cancelled = st.gate_cancelled;
    st.gate_handle = nullptr;
    st.cv.notify_all();
    if (!StillLive(h)) {  // freed while held: nothing more to do
      handle_ = nullptr;
      rc_ = SQL_INVALID_HANDLE;
      return false;
    }
    // The flag was cleared on entry, so finding it set means the cancel came during this hold.
    if (cancelled) {
      rc_ = Error("HY008", "[vtd] Operation canceled");
      return false;
    }
  }

  unsigned delay = st.delay_us.load();
  if (delay > 0) {
    // Sleeping without the mutex lets calls overlap. The handle may be freed in that time, so it
    // is checked again before use.
    lock_.unlock();
    usleep(delay);
    lock_.lock();
    if (!StillLive(h)) {
      // Forgetting the handle keeps Error() and End() from touching freed memory.
      handle_ = nullptr;
      rc_ = SQL_INVALID_HANDLE;
      return false;
    }
  }

  if (bad_length_) {
    rc_ = Error("HY090", "[vtd] Invalid string or buffer length");
    return false;
  }
  return true;
}

SQLRETURN Call::End(SQLRETURN rc) {
  State &st = S();
  // Only a successful result is replaced; when the body fails, its own error stands.
  if (has_override_ && Good(rc)) rc = override_;
  // The handle may have been freed by the body itself (SQLFreeHandle).
  Handle *h = handle_ != nullptr && st.live.count(handle_) ? handle_ : nullptr;
  if (h != nullptr && (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO)) {
    // Diagnostics queued without a handle go to the first call that ends in an error or with info
    // on a live handle, and are used up there.
    if (!st.pending.empty()) {
      h->diags.insert(h->diags.end(), st.pending.begin(), st.pending.end());
      st.pending.clear();
    } else if (scripted_ && h->diags.empty() && !keep_diags_) {
      // A scripted code with no diagnostics of its own gets a general one, so the application
      // finds a record to read.
      std::string msg = std::string("[vtd] scripted ") + RcName(rc) + " from " + entry_;
      h->diags.push_back(Diag{rc == SQL_ERROR ? "HY000" : "01000", 0, msg});
    }
  }
  // Calls that keep diagnostics leave last_rc alone as well, so it still describes the call being
  // asked about.
  if (h != nullptr && !keep_diags_) h->last_rc = rc;
  // The log may have been cleared while the call was inside; its line is
  // then gone and nothing is marked.
  if (serial_ >= st.log_base && serial_ - st.log_base < st.log.size()) {
    st.log[serial_ - st.log_base].done = true;
    st.log[serial_ - st.log_base].rc = rc;
  }
  return rc;
}

// Records the diagnostic and returns the code, so a body can fail with a single return statement.
// Without a handle only the code remains. Warn() works the same way.
SQLRETURN Call::Error(const char *state, const char *message) {
  if (handle_ != nullptr) handle_->diags.push_back(Diag{state, 0, message});
  return SQL_ERROR;
}

SQLRETURN Call::Warn(const char *state, const char *message) {
  if (handle_ != nullptr) handle_->diags.push_back(Diag{state, 0, message});
  return SQL_SUCCESS_WITH_INFO;
}

// Output values are known only after the body has run, when the line is already in the log, so
// they are appended there as " *key=value". If the log was cleared meanwhile they are dropped.
void Call::Output(const char *key, const std::string &v) {
  State &st = S();
  if (serial_ >= st.log_base && serial_ - st.log_base < st.log.size()) {
    st.log[serial_ - st.log_base].line += std::string(" *") + key + "=" + v;
  }
}

void Call::Event(const std::string &line) {
  S().log.push_back(LogRecord{line, true, SQL_SUCCESS});
}

static std::string Render(const LogRecord &r) {
  // A call still inside the driver shows no " => " part, which lets a test tell it from a finished
  // one.
  if (!r.done) return r.line;
  return r.line + " => " + RcName(r.rc);
}

// Returns the full length, not the number of bytes copied: ten characters into a buffer of 4 store
// three and a terminator and return 10. A null buffer only measures.
static int CopyOut(const std::string &s, char *buf, int size) {
  if (buf != nullptr && size > 0) {
    size_t n = s.size() < static_cast<size_t>(size) ? s.size() : static_cast<size_t>(size) - 1;
    memcpy(buf, s.data(), n);
    buf[n] = 0;
  }
  return static_cast<int>(s.size());
}

}  // namespace vtd

// ---------------------------------------------------------------------
// Control API.

using namespace vtd;

extern "C" {

void vtd_reset(void) {
  State &st = S();
  std::lock_guard<std::mutex> g(st.mu);
  // Moved forward before the lines go, so calls still running find their serial below the base and
  // mark nothing.
  st.log_base += st.log.size();
  st.log.clear();
  st.rc_scripts.clear();
  st.pending.clear();
  st.results.clear();
  st.last_error.clear();
  st.outputs.clear();
  st.info.clear();
  st.functions.clear();
  st.gate_armed = false;
  // Lets a call held at the gate go on; otherwise it would wait for a release that the test may
  // not send.
  st.gate_open = true;
  st.cv.notify_all();
  for (Handle *h : st.live) h->diags.clear();
  // Numbering restarts only when no handle is left. With S1 still live, a restart would name a
  // second statement S1.
  if (st.live.empty()) {
    for (int &c : st.counters) c = 0;
  }
  // Calls still inside count towards the new maximum, so it starts from the active number and not
  // from zero.
  st.max_active = st.active.load();
  st.delay_us = 0;
}

int vtd_variant(char *buf, int size) { return CopyOut(VariantName(), buf, size); }

int vtd_log_count(void) {
  std::lock_guard<std::mutex> g(S().mu);
  return static_cast<int>(S().log.size());
}

// Returns -1 for an index outside the log, otherwise the full length of the line even if it was
// cut.
int vtd_log_line(int i, char *buf, int size) {
  std::lock_guard<std::mutex> g(S().mu);
  auto &log = S().log;
  if (i < 0 || static_cast<size_t>(i) >= log.size()) return -1;
  return CopyOut(Render(log[i]), buf, size);
}

size_t vtd_log_text(char *buf, size_t size) {
  std::string all;
  {
    std::lock_guard<std::mutex> g(S().mu);
    for (const LogRecord &r : S().log) {
      all += Render(r);
      all += '\n';
    }
  }
  // The text was gathered under the lock and is copied out after its release. The result leaves
  // out the terminator, so a caller needs one byte more.
  if (buf != nullptr && size > 0) {
    size_t n = all.size() < size ? all.size() : size - 1;
    memcpy(buf, all.data(), n);
    buf[n] = 0;
  }
  return all.size();
}

void vtd_log_clear(void) {
  std::lock_guard<std::mutex> g(S().mu);
  S().log_base += S().log.size();
  S().log.clear();
}

void vtd_script_rc(const char *func, short rc, int times) {
  if (func == nullptr || times <= 0) return;
  std::lock_guard<std::mutex> g(S().mu);
  // Scripts for one name are used in the order they were added, so a failure queued twice and then
  // a success play back as fail, fail, succeed.
  S().rc_scripts.push_back(RcScript{func, rc, times});
}

int vtd_push_diag(void *handle, const char *sqlstate, int native, const char *message) {
  State &st = S();
  std::lock_guard<std::mutex> g(st.mu);
  Diag d{sqlstate ? sqlstate : "HY000", native, message ? message : ""};
  if (handle == nullptr) {
    st.pending.push_back(d);
    return 0;
  }
  Handle *h = static_cast<Handle *>(handle);
  // Returns -1 for a handle that isn't live, checked before it is used. A diagnostic stored on a
  // live handle lasts until the next call on it that doesn't keep diagnostics.
  if (st.live.find(h) == st.live.end()) return -1;
  h->diags.push_back(d);
  return 0;
}

int vtd_set_result(const char *key, const char *script_text) {
  if (key == nullptr) return -1;
  State &st = S();
  std::lock_guard<std::mutex> g(st.mu);
  if (script_text == nullptr) {
    st.results.erase(key);
    return 0;
  }
  // Parsed into a local first, so a faulty script leaves the earlier result for this key in place
  // and only sets the text for vtd_last_error().
  Script script;
  std::string err;
  if (!ParseScript(script_text, &script, &err)) {
    st.last_error = err;
    return -1;
  }
  st.results[key] = script;
  st.last_error.clear();
  return 0;
}

int vtd_last_error(char *buf, int size) {
  std::lock_guard<std::mutex> g(S().mu);
  return CopyOut(S().last_error, buf, size);
}

void vtd_set_output(const char *func, const char *text) {
  if (func == nullptr) return;
  std::lock_guard<std::mutex> g(S().mu);
  if (text == nullptr) {
    S().outputs.erase(func);
  } else {
    S().outputs[func] = text;
  }
}

void vtd_set_info_text(int info_type, const char *text) {
  std::lock_guard<std::mutex> g(S().mu);
  InfoValue v;
  v.is_text = true;
  v.text = text ? text : "";
  S().info[info_type] = v;
}

void vtd_set_info_int(int info_type, unsigned long value, int size) {
  std::lock_guard<std::mutex> g(S().mu);
  InfoValue v;
  v.num = value;
  // Only 2, 4 and 8 are accepted as sizes; anything else becomes 4.
  v.size = size == 2 || size == 8 ? size : 4;
  S().info[info_type] = v;
}

void vtd_set_function(int function_id, int supported) {
  std::lock_guard<std::mutex> g(S().mu);
  S().functions[function_id] = supported ? 1 : 0;
}

void vtd_gate_arm(const char *func) {
  if (func == nullptr) return;
  std::lock_guard<std::mutex> g(S().mu);
  // There is one gate: arming again before a call arrives replaces the name. Arm it before
  // starting the call that should be held.
  S().gate_func = func;
  S().gate_armed = true;
}

int vtd_gate_wait_entered(int timeout_ms) {
  State &st = S();
  std::unique_lock<std::mutex> lock(st.mu);
  // Returns 1 once a call is held and 0 on timeout. After a release the waiting flag stays set
  // until the held thread wakes, so the open flag is tested too; otherwise a call on its way out
  // would count as held.
  return st.cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [&] { return st.gate_waiting && !st.gate_open; })
             ? 1
             : 0;
}

void vtd_gate_release(void) {
  std::lock_guard<std::mutex> g(S().mu);
  S().gate_open = true;
  S().cv.notify_all();
}

// These four use atomics and take no lock, so they don't queue behind a running call.
int vtd_max_concurrency(void) { return S().max_active.load(); }
int vtd_active_calls(void) { return S().active.load(); }
void vtd_reset_concurrency(void) { S().max_active = S().active.load(); }
void vtd_set_delay_us(unsigned microseconds) { S().delay_us = microseconds; }

int vtd_handle_name(void *handle, char *buf, int size) {
  std::lock_guard<std::mutex> g(S().mu);
  Handle *h = static_cast<Handle *>(handle);
  // The name is read only if the handle is live; a freed pointer gives "?".
  bool live = h != nullptr && S().live.count(h) != 0;
  return CopyOut(live ? h->name : std::string("?"), buf, size);
}

int vtd_live_handles(int handle_type) {
  std::lock_guard<std::mutex> g(S().mu);
  int n = 0;
  for (Handle *h : S().live) {
    // Type 0 counts handles of every kind.
    if (handle_type == 0 || h->kind == handle_type) n++;
  }
  return n;
}

}  // extern "C"
