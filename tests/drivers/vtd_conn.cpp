// vtd_conn.cpp - environments, connections, information, transactions and
// diagnostics of the test driver.
#include "vtd_internal.h"

#include <ctype.h>
#include <string.h>

namespace vtd {

// ---------------------------------------------------------------------
// Handle lifetimes.

Env *NewEnv(SQLINTEGER odbc_version) {
  // Version 0 leaves the attribute unset, and GetEnvAttr then answers 0 from its own default.
  // SQLAllocHandle passes 0 because the application sets the version afterwards; SQLAllocEnv
  // passes SQL_OV_ODBC2.
  Env *e = new Env();
  if (odbc_version != 0) e->attrs[SQL_ATTR_ODBC_VERSION] = odbc_version;
  Register(e);
  return e;
}

// The connection goes into its environment's list, which FreeHandle checks before it lets the
// environment go and which EndTran walks for a transaction on the whole environment.
Dbc *NewDbc(Env *env) {
  Dbc *d = new Dbc(env);
  env->dbcs.push_back(d);
  Register(d);
  return d;
}

// The four implicit descriptors carry the statement as their owner and their index 0 to 3. They
// are not entered in dbc->descs, so the loops over that list pass them by and DropStmt has to
// destroy them.
Stmt *NewStmt(Dbc *dbc) {
  Stmt *s = new Stmt(dbc);
  dbc->stmts.push_back(s);
  Register(s);
  for (int i = 0; i < 4; i++) {
    s->implicit[i] = new Desc(dbc, s, i);
    Register(s->implicit[i]);
  }
  return s;
}

// A null owner and index -1 mark a descriptor that the application allocated itself. FreeHandle
// tests the owner to tell it from an implicit one.
Desc *NewDesc(Dbc *dbc) {
  Desc *d = new Desc(dbc, nullptr, -1);
  dbc->descs.push_back(d);
  Register(d);
  return d;
}

// Takes the first match out of the list without destroying the item; an item that is not there
// leaves the list as it was. The return straight after erase() matters, because erase()
// invalidates the iterator that the loop would step on.
template <class T>
static void Unlink(std::vector<T *> *list, T *item) {
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (*it == item) {
      list->erase(it);
      return;
    }
  }
}

// Unlinking comes first because it reads s->dbc, which must happen before the statement is
// destroyed. It also makes the "while not empty" loops in DropDbc and Disconnect come to an end:
// without it, back() would give them the same statement again.
void DropStmt(Stmt *s) {
  Unlink(&s->dbc->stmts, s);
  for (Desc *d : s->implicit) Destroy(d);
  Destroy(s);
}

// Meant for descriptors from NewDesc; FreeHandle turns away those with an owner before it gets
// here. A null app_row or app_param stands for the statement's own descriptor, so the sweep has to
// run before Destroy or a statement would keep pointing at a descriptor that is gone.
void DropDesc(Desc *d) {
  // Statements that use it as their ARD or APD go back to their own.
  for (Stmt *s : d->dbc->stmts) {
    if (s->app_row == d) s->app_row = nullptr;
    if (s->app_param == d) s->app_param = nullptr;
  }
  Unlink(&d->dbc->descs, d);
  Destroy(d);
}

// Children go before the connection because dropping them uses the connection's lists. Both loops
// take the last item afresh on each turn, since DropStmt and DropDesc shorten the very list being
// emptied and would upset an iterator over it. With the statements gone first, DropDesc finds none
// left to reset.
static void DropDbc(Dbc *d) {
  while (!d->stmts.empty()) DropStmt(d->stmts.back());
  while (!d->descs.empty()) DropDesc(d->descs.back());
  Unlink(&d->env->dbcs, d);
  Destroy(d);
}

// The key is the plain function name, whichever entry was called. Null means that nothing was
// scripted, which differs from a scripted empty text. The result points into the stored map, so
// use it before that entry can change; the callers here copy it out at once.
const std::string *ScriptedOutput(const char *func) {
  auto &out = S().outputs;
  auto it = out.find(func);
  return it == out.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------
// Allocation and release.

static SQLRETURN AllocHandle(Call &c, SQLSMALLINT type, Handle *in, SQLHANDLE *out) {
  // Checked before anything is made: a handle created without a place to return it could not be
  // freed by the application.
  if (out == nullptr) return c.Error("HY009", "[vtd] Invalid use of null pointer");
  Handle *made = nullptr;
  switch (type) {
    case SQL_HANDLE_ENV:
      made = NewEnv(0);
      break;
    case SQL_HANDLE_DBC:
      made = NewDbc(static_cast<Env *>(in));
      break;
    case SQL_HANDLE_STMT:
    case SQL_HANDLE_DESC: {
      Dbc *d = static_cast<Dbc *>(in);
      // Statements and descriptors need an open connection, so allocation between SQLAllocHandle
      // for the connection and a successful connect ends here with 08003 and a null handle.
      if (!d->connected) {
        *out = SQL_NULL_HANDLE;
        return c.Error("08003", "[vtd] Connection not open");
      }
      // The cast gives both branches of the conditional a common type; Stmt * and Desc * do not
      // convert to each other.
      made = type == SQL_HANDLE_STMT ? static_cast<Handle *>(NewStmt(d)) : NewDesc(d);
      break;
    }
    // SQLAllocHandle also lets unknown handle types through, with a null input handle, so that
    // they are refused here with HY092. That is harmless to the casts above, which are reached for
    // known types.
    default:
      return c.Error("HY092", "[vtd] Invalid attribute/option identifier");
  }
  *out = made;
  c.Output("OutputHandle", made->name);
  return SQL_SUCCESS;
}

// The kind of handle that SQLAllocHandle takes as input for each type.
static int InputKind(SQLSMALLINT type) {
  // 0 stands both for an environment, which has no parent, and for an unknown type. SQLAllocHandle
  // then skips the handle lookup and starts the call without a handle.
  switch (type) {
    case SQL_HANDLE_DBC: return SQL_HANDLE_ENV;
    case SQL_HANDLE_STMT: case SQL_HANDLE_DESC: return SQL_HANDLE_DBC;
    default: return 0;
  }
}

// On success the handle has been destroyed by the time this returns, so a caller must not read it
// again. On an error nothing has been released and the handle stays usable.
static SQLRETURN FreeHandle(Call &c, Handle *h) {
  switch (h->kind) {
    case SQL_HANDLE_ENV: {
      Env *e = static_cast<Env *>(h);
      // An environment does not take its connections along: they must be freed one by one first. A
      // connection, in contrast, drops its own statements and descriptors in DropDbc.
      if (!e->dbcs.empty()) return c.Error("HY010", "[vtd] Function sequence error");
      Destroy(e);
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
      Dbc *d = static_cast<Dbc *>(h);
      if (d->connected) return c.Error("HY010", "[vtd] Function sequence error");
      DropDbc(d);
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT:
      DropStmt(static_cast<Stmt *>(h));
      return SQL_SUCCESS;
    default: {
      Desc *d = static_cast<Desc *>(h);
      // An implicit descriptor lives and dies with its statement. Freeing it here would leave a
      // stale pointer in the statement's implicit array, and DropStmt would destroy it a second
      // time.
      if (d->owner != nullptr) {
        return c.Error("HY017", "[vtd] Invalid use of an automatically allocated descriptor handle");
      }
      DropDesc(d);
      return SQL_SUCCESS;
    }
  }
}

// ---------------------------------------------------------------------
// Environment attributes.

static SQLRETURN SetEnvAttr(Call &c, Env *e, SQLINTEGER attr, SQLPOINTER value) {
  // The integer travels in the pointer argument itself. It is read at pointer width first and then
  // narrowed, because a pointer cannot be cast directly to a smaller integer type on a 64-bit
  // platform.
  SQLINTEGER v = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
  // The version is the one attribute whose value is checked; the others are stored as they come,
  // under whatever number was given.
  if (attr == SQL_ATTR_ODBC_VERSION && v != SQL_OV_ODBC2 && v != SQL_OV_ODBC3 && v != 380) {
    return c.Error("HY024", "[vtd] Invalid attribute value");
  }
  e->attrs[attr] = v;
  return SQL_SUCCESS;
}

// A stored value comes first, then the defaults. Because SetEnvAttr takes unknown numbers too, an
// attribute that gives HY092 here becomes readable once it has been set.
static SQLRETURN GetEnvAttr(Call &c, Env *e, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER *len) {
  auto it = e->attrs.find(attr);
  SQLINTEGER v;
  if (it != e->attrs.end()) {
    v = it->second;
  } else if (attr == SQL_ATTR_OUTPUT_NTS) {
    v = SQL_TRUE;
  } else if (attr == SQL_ATTR_ODBC_VERSION || attr == SQL_ATTR_CONNECTION_POOLING ||
             attr == SQL_ATTR_CP_MATCH) {
    v = 0;
  } else {
    return c.Error("HY092", "[vtd] Invalid attribute/option identifier");
  }
  // Both outputs are optional. memcpy() is used because the application's buffer is an untyped
  // pointer with no promise of alignment.
  if (value != nullptr) memcpy(value, &v, sizeof v);
  if (len != nullptr) *len = sizeof v;
  return SQL_SUCCESS;
}

// ---------------------------------------------------------------------
// Connection attributes and options.

static bool IsTextConnAttr(SQLINTEGER attr) {
  // This list decides how an attribute's value is read and written. TakeConnValue treats the value
  // of a listed attribute as a pointer to text and that of the others as a plain number, so a
  // number listed here by mistake would be followed as an address.
  static const SQLINTEGER text_attrs[] = {SQL_ATTR_TRACEFILE, SQL_ATTR_TRANSLATE_LIB,
                                          SQL_ATTR_CURRENT_CATALOG, 1051, 1207, 1212, 1214, 1254};
  for (SQLINTEGER a : text_attrs) {
    if (a == attr) return true;
  }
  return false;
}

// Value of a connection attribute that was never set; false when the
// attribute is unknown.
static bool DefaultConnAttr(const Dbc *d, SQLINTEGER attr, Attr *out) {
  struct Default { SQLINTEGER attr; SQLULEN value; };
  static const Default defaults[] = {
      {SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_WRITE}, {SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON},
      {SQL_ATTR_LOGIN_TIMEOUT, 0}, {SQL_ATTR_TXN_ISOLATION, SQL_TXN_READ_COMMITTED},
      {SQL_ATTR_PACKET_SIZE, 0}, {SQL_ATTR_CONNECTION_TIMEOUT, 0}, {SQL_ATTR_QUIET_MODE, 0},
      {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF}, {SQL_ATTR_METADATA_ID, SQL_FALSE},
      {SQL_ATTR_AUTO_IPD, SQL_FALSE}, {SQL_ATTR_TRANSLATE_OPTION, 0},
      {SQL_ATTR_ODBC_CURSORS, SQL_CUR_USE_DRIVER}, {SQL_ATTR_TRACE, SQL_OPT_TRACE_OFF},
  };
  *out = Attr();
  // Whether the connection is dead follows from its present state and so cannot stand in the
  // table. FindConnAttr looks at stored values before it comes here, so a value set under this
  // number hides the computed one.
  if (attr == SQL_ATTR_CONNECTION_DEAD) {
    out->num = d->connected ? SQL_CD_FALSE : SQL_CD_TRUE;
    return true;
  }
  // The one text among the defaults. The other text attributes are not in the table either, so
  // reading one that was not set ends in HY092 at the callers.
  if (attr == SQL_ATTR_CURRENT_CATALOG) {
    out->is_text = true;
    out->text = "vtd";
    return true;
  }
  for (const Default &x : defaults) {
    if (x.attr == attr) {
      out->num = x.value;
      return true;
    }
  }
  return false;
}

// Logs and keeps one attribute.  Text values come with a length in bytes
// (SQL_NTS allowed), or as terminated texts when len_bytes is SQL_NTS.
template <class C>
static Attr TakeConnValue(Call &c, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len_bytes) {
  // Runs between the creation of the Call and its Start, which places the value among the
  // arguments of the call log. It does not touch the connection; storing the result is left to the
  // caller, after Start has let the call go on.
  Attr a;
  if (IsTextConnAttr(attr)) {
    // Bytes become characters of the caller's width: with a two-byte C, 10 bytes are 5 characters,
    // while with char they stay 10. Negative lengths pass unchanged, so SQL_NTS keeps its meaning
    // instead of being divided.
    SQLLEN chars = len_bytes >= 0 ? len_bytes / static_cast<SQLINTEGER>(sizeof(C)) : len_bytes;
    a.is_text = true;
    a.text = c.Text("Value", static_cast<const C *>(value), chars);
  } else {
    // The pointer is the number here, so it is converted and not followed.
    a.num = reinterpret_cast<SQLULEN>(value);
    c.UNum("Value", a.num);
  }
  return a;
}

// Writes a connection attribute into the caller's buffer: a text of the
// caller's width (buffer length and length in bytes), an SQLUINTEGER, or
// a pointer-sized value for SQL_ATTR_QUIET_MODE.
template <class C>
static SQLRETURN PutConnValue(Call &c, SQLINTEGER attr, const Attr &a, SQLPOINTER value,
                              SQLLEN buflen_bytes, SQLINTEGER *len) {
  // The closing true tells PutResult that the buffer length and the returned length count bytes.
  // Functions whose lengths count characters, such as SQLDriverConnect and SQLNativeSql, pass
  // false.
  if (a.is_text) return PutResult(c, a.text, static_cast<C *>(value), buflen_bytes, len, true);
  // The quiet mode value is a window handle, so the application supplies room for a pointer.
  // Writing this width for the other attributes would run past a four-byte buffer on a 64-bit
  // platform. A null value pointer still gets its length reported.
  if (attr == SQL_ATTR_QUIET_MODE) {
    if (value != nullptr) memcpy(value, &a.num, sizeof a.num);
    if (len != nullptr) *len = sizeof a.num;
  } else {
    SQLUINTEGER v = static_cast<SQLUINTEGER>(a.num);
    if (value != nullptr) memcpy(value, &v, sizeof v);
    if (len != nullptr) *len = sizeof v;
  }
  return SQL_SUCCESS;
}

// What the application has set hides the default. The answer is a copy, so changing it leaves the
// connection as it was. False means neither stored nor known, which both callers turn into HY092.
static bool FindConnAttr(const Dbc *d, SQLINTEGER attr, Attr *out) {
  auto it = d->attrs.find(attr);
  if (it != d->attrs.end()) {
    *out = it->second;
    return true;
  }
  return DefaultConnAttr(d, attr, out);
}

template <class C>
static SQLRETURN SetConnectAttrT(const char *entry, SQLHDBC hdbc, SQLINTEGER attr, SQLPOINTER value,
                                 SQLINTEGER len) {
  // The entries follow one pattern. The Call is made and given its arguments, then Start decides:
  // when it returns false, Finish supplies the return code and the body must be skipped; otherwise
  // the body runs and its result goes through End. Nothing in the connection may change before
  // Start, because a scripted error has to leave the driver's state untouched.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  c.Num("Attribute", attr);
  Attr a = TakeConnValue<C>(c, attr, value, len);
  c.Num("StringLength", len);
  if (!c.Start(d)) return c.Finish();
  // Neither the attribute number nor the value is checked, and the connection need not be open. A
  // number that DefaultConnAttr does not know can therefore be read back after it was set.
  d->attrs[attr] = a;
  return c.End(SQL_SUCCESS);
}

template <class C>
static SQLRETURN GetConnectAttrT(const char *entry, SQLHDBC hdbc, SQLINTEGER attr, SQLPOINTER value,
                                 SQLINTEGER buflen, SQLINTEGER *len) {
  // C is the character type of the entry and matters for text attributes alone. It cannot be
  // deduced from the arguments, which are untyped pointers, so it must be named when this template
  // is called.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  c.Num("Attribute", attr).Pointer("Value", value).Num("BufferLength", buflen).Pointer("StringLength", len);
  if (!c.Start(d)) return c.Finish();
  Attr a;
  // Asking for an attribute does not require an open connection: the stored values and the
  // defaults exist from the moment the handle is made.
  if (!FindConnAttr(d, attr, &a)) return c.End(c.Error("HY092", "[vtd] Invalid attribute/option identifier"));
  return c.End(PutConnValue<C>(c, attr, a, value, buflen, len));
}

template <class C>
static SQLRETURN SetConnectOptionT(const char *entry, SQLHDBC hdbc, SQLUSMALLINT option, SQLULEN value) {
  // The ODBC 2 form of SetConnectAttrT. Both write to d->attrs under the same numbers, so a value
  // set through one is seen through the other.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  c.Num("Option", option);
  // There is no length argument in this call, so a text must be terminated. Its address arrives as
  // an integer and is turned back into a pointer; for a numeric option TakeConnValue undoes that
  // conversion.
  Attr a = TakeConnValue<C>(c, option, reinterpret_cast<SQLPOINTER>(value), SQL_NTS);
  if (!c.Start(d)) return c.Finish();
  d->attrs[option] = a;
  return c.End(SQL_SUCCESS);
}

template <class C>
static SQLRETURN GetConnectOptionT(const char *entry, SQLHDBC hdbc, SQLUSMALLINT option, SQLPOINTER value) {
  // No returned length exists in this form, hence the null pointer passed on to PutConnValue.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  c.Num("Option", option).Pointer("Value", value);
  if (!c.Start(d)) return c.Finish();
  Attr a;
  if (!FindConnAttr(d, option, &a)) return c.End(c.Error("HY092", "[vtd] Invalid attribute/option identifier"));
  // ODBC 2 text options come in a buffer of SQL_MAX_OPTION_STRING_LENGTH bytes.
  return c.End(PutConnValue<C>(c, option, a, value, SQL_MAX_OPTION_STRING_LENGTH, nullptr));
}

// ---------------------------------------------------------------------
// Connecting.

// Splits a connect string into upper-case keys and their values.
static std::map<std::string, std::string> ParseConnectString(const std::string &s) {
  // For example, "DSN=Pg; uid =me;PWD={a;b}" gives DSN = "Pg", UID = "me" and PWD = "a;b". Blanks
  // are dropped from keys but kept in values, and the braces let a value contain a semicolon.
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t eq = s.find('=', i);
    // A tail without an equals sign, such as the blank after a final semicolon, ends the scan and
    // adds no key.
    if (eq == std::string::npos) break;
    std::string key;
    for (size_t k = i; k < eq; k++) {
      // The casts to unsigned char are needed because isspace() and toupper() are undefined for
      // negative values, which a plain char can hold for non-ASCII bytes.
      if (!isspace(static_cast<unsigned char>(s[k]))) key.push_back(static_cast<char>(toupper(static_cast<unsigned char>(s[k]))));
    }
    size_t v = eq + 1, end;
    std::string value;
    // The value runs to the closing brace, and the search for the semicolon starts from there, so
    // semicolons inside the braces do not split it. When the closing brace is missing, the rest of
    // the string is the value and the scan ends.
    if (v < s.size() && s[v] == '{') {
      end = s.find('}', v);
      if (end == std::string::npos) end = s.size();
      value = s.substr(v + 1, end - v - 1);
      end = s.find(';', end);
    } else {
      // Without a further semicolon the value takes the rest of the string. An empty value is
      // allowed: "PWD=" still enters the key PWD, which matters to BrowseConnectT, where the
      // presence of the key counts.
      end = s.find(';', v);
      value = s.substr(v, end == std::string::npos ? std::string::npos : end - v);
    }
    out[key] = value;
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return out;
}

template <class C>
static SQLRETURN ConnectT(const char *entry, SQLHDBC hdbc, C *dsn, SQLSMALLINT n1, C *uid, SQLSMALLINT n2,
                          C *pwd, SQLSMALLINT n3) {
  // No data source is looked up and no login is checked: a connect that passes Start succeeds
  // unless the handle is already connected. The result of reading the password is dropped, as
  // nothing later asks for it.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  std::string s_dsn = c.Text("ServerName", dsn, n1);
  c.Num("NameLength1", n1);
  std::string s_uid = c.Text("UserName", uid, n2);
  c.Num("NameLength2", n2);
  c.Text("Authentication", pwd, n3);
  c.Num("NameLength3", n3);
  if (!c.Start(d)) return c.Finish();
  // The refusal comes before the names are stored, so a second connect leaves the first
  // connection's data source and user in place.
  if (d->connected) return c.End(c.Error("08002", "[vtd] Connection name in use"));
  d->connected = true;
  // These two names later answer SQL_DATA_SOURCE_NAME and SQL_USER_NAME in FindInfo, and the data
  // source name also fills the connection and server fields of diagnostics.
  d->dsn = s_dsn;
  d->uid = s_uid;
  return c.End(SQL_SUCCESS);
}

// Copies a connect-string result into the caller's buffer (characters).
template <class C>
static SQLRETURN PutOutString(Call &c, const std::string &text, C *out, SQLSMALLINT cap, SQLSMALLINT *len,
                              SQLRETURN rc) {
  // The text is written whatever rc is, because a browse result carries its text along with
  // SQL_NEED_DATA. That code must reach the application even when the text was cut, so PutResult's
  // own code is used for SQL_SUCCESS alone.
  SQLRETURN put = PutResult(c, text, out, cap, len, false);
  return rc == SQL_SUCCESS ? put : rc;
}

template <class C>
static SQLRETURN DriverConnectT(const char *entry, SQLHDBC hdbc, SQLHWND hwnd, C *in, SQLSMALLINT inlen, C *out,
                                SQLSMALLINT outmax, SQLSMALLINT *outlen, SQLUSMALLINT completion) {
  // Accepts whatever the connect string says. The checks stand before the first change to the
  // connection, so a refused call leaves it closed and free for another attempt.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  c.Pointer("WindowHandle", hwnd);
  std::string s_in = c.Text("InConnectionString", in, inlen);
  c.Num("StringLength1", inlen).Pointer("OutConnectionString", out).Num("BufferLength", outmax);
  c.Pointer("StringLength2Ptr", outlen).Num("DriverCompletion", completion);
  if (!c.Start(d)) return c.Finish();
  if (d->connected) return c.End(c.Error("08002", "[vtd] Connection name in use"));
  // The completion code is unsigned and the four valid codes run from 0 to 3, so one comparison
  // covers the range: 4 gives HY110.
  if (completion > SQL_DRIVER_COMPLETE_REQUIRED) return c.End(c.Error("HY110", "[vtd] Invalid driver completion"));
  if (outmax < 0) return c.End(c.Error("HY090", "[vtd] Invalid string or buffer length"));
  std::map<std::string, std::string> keys = ParseConnectString(s_in);
  d->connected = true;
  // Missing keys give empty names rather than an error. The names come from the input string even
  // when a scripted text is returned as the completed one.
  d->dsn = keys.count("DSN") ? keys["DSN"] : "";
  d->uid = keys.count("UID") ? keys["UID"] : "";
  // The connection is already open here. A short output buffer affects the return code and the
  // text but does not undo the connect.
  const std::string *scripted = ScriptedOutput("SQLDriverConnect");
  return c.End(PutOutString(c, scripted ? *scripted : s_in, out, outmax, outlen, SQL_SUCCESS));
}

// Browsing asks for UID and PWD; once both were given (in any of the
// calls) the connection is made.
template <class C>
static SQLRETURN BrowseConnectT(const char *entry, SQLHDBC hdbc, C *in, SQLSMALLINT inlen, C *out,
                                SQLSMALLINT outmax, SQLSMALLINT *outlen) {
  // Keys pile up in browse_keys from call to call. "DSN=Pg;UID=me" stores two keys and returns
  // SQL_NEED_DATA; a following "PWD=x" completes the set and opens the connection with the data
  // source name from the first call.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  std::string s_in = c.Text("InConnectionString", in, inlen);
  c.Num("StringLength1", inlen).Pointer("OutConnectionString", out).Num("BufferLength", outmax);
  c.Pointer("StringLength2Ptr", outlen);
  if (!c.Start(d)) return c.Finish();
  if (d->connected) return c.End(c.Error("08002", "[vtd] Connection name in use"));
  // A key given again replaces its earlier value, so the application can correct an answer while
  // browsing goes on.
  for (auto &kv : ParseConnectString(s_in)) d->browse_keys[kv.first] = kv.second;
  // Presence is tested and not content: an empty password given as "PWD=" counts as an answer.
  if (d->browse_keys.count("UID") && d->browse_keys.count("PWD")) {
    d->connected = true;
    d->dsn = d->browse_keys.count("DSN") ? d->browse_keys["DSN"] : "";
    d->uid = d->browse_keys["UID"];
    // Emptied so that the next round of browsing, after a disconnect, does not start with the old
    // answers.
    d->browse_keys.clear();
    return c.End(PutOutString(c, s_in, out, outmax, outlen, SQL_SUCCESS));
  }
  // connected stays false on this path and the keys stay stored; they are what lets the next call
  // carry on and what lets Disconnect give up the attempt.
  const std::string *scripted = ScriptedOutput("SQLBrowseConnect");
  std::string ask = scripted ? *scripted : "UID:Login ID=?;PWD:Password=?";
  return c.End(PutOutString(c, ask, out, outmax, outlen, SQL_NEED_DATA));
}

// Also ends browsing that was begun but not completed, which shows as a closed connection with
// stored keys. Open statements and explicit descriptors are dropped rather than causing an error.
// Connection attributes stay, so they still hold after a reconnect on the same handle.
static SQLRETURN Disconnect(Call &c, Dbc *d) {
  if (!d->connected && d->browse_keys.empty()) return c.Error("08003", "[vtd] Connection not open");
  while (!d->stmts.empty()) DropStmt(d->stmts.back());
  while (!d->descs.empty()) DropDesc(d->descs.back());
  d->connected = false;
  d->browse_keys.clear();
  return SQL_SUCCESS;
}

template <class C>
static SQLRETURN NativeSqlT(const char *entry, SQLHDBC hdbc, C *in, SQLINTEGER inlen, C *out, SQLINTEGER outmax,
                            SQLINTEGER *outlen) {
  // No translation takes place: the statement comes back as it was given unless an output is
  // scripted. Lengths count characters in both directions, and are SQLINTEGER here where the
  // connect functions use SQLSMALLINT.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  std::string s_in = c.Text("InStatementText", in, inlen);
  c.Num("TextLength1", inlen).Pointer("OutStatementText", out).Num("BufferLength", outmax);
  c.Pointer("TextLength2Ptr", outlen);
  if (!c.Start(d)) return c.Finish();
  if (!d->connected) return c.End(c.Error("08003", "[vtd] Connection not open"));
  // Tested apart from the text itself, because a null statement is an error while an empty one is
  // a valid text to hand back.
  if (in == nullptr) return c.End(c.Error("HY009", "[vtd] Invalid use of null pointer"));
  const std::string *scripted = ScriptedOutput("SQLNativeSql");
  return c.End(PutResult(c, scripted ? *scripted : s_in, out, outmax, outlen, false));
}

// ---------------------------------------------------------------------
// Information.

// The built-in SQLGetInfo answers.  Text answers of the connection (data
// source, user) are filled in by the caller.
static const std::map<int, InfoValue> &BuiltinInfo() {
  // Filled on first use and not changed afterwards. The language makes the initialisation of a
  // static local safe against two threads arriving at once, and later reads share the finished
  // map. Scripted answers are kept elsewhere, so they do not alter this table.
  static const std::map<int, InfoValue> table = [] {
    std::map<int, InfoValue> t;
    auto text = [&t](int type, const std::string &v) {
      InfoValue x;
      x.is_text = true;
      x.text = v;
      t[type] = x;
    };
    // The size is the number of bytes GetInfoT writes for this type. It must match what the ODBC
    // type promises: a 4 in place of a 2 would overwrite the two bytes behind an application's
    // SQLUSMALLINT.
    auto num = [&t](int type, SQLULEN v, int size) {
      InfoValue x;
      x.num = v;
      x.size = size;
      t[type] = x;
    };
    text(SQL_DRIVER_ODBC_VER, IsOdbc3Driver() ? "03.52" : "02.50");
    // Built from the variant name so that each library reports its own file, such as
    // libvtd_narrow3.so.
    text(SQL_DRIVER_NAME, "libvtd_" + VariantName() + ".so");
    text(SQL_DRIVER_VER, "01.00.0000");
    text(SQL_DBMS_NAME, "VTD");
    text(SQL_DBMS_VER, "01.00.0000");
    text(SQL_SERVER_NAME, "vtd");
    text(SQL_DATABASE_NAME, "vtd");
    text(SQL_IDENTIFIER_QUOTE_CHAR, "\"");
    text(SQL_SEARCH_PATTERN_ESCAPE, "\\");
    text(SQL_CATALOG_NAME_SEPARATOR, ".");
    text(SQL_CATALOG_TERM, "catalog");
    text(SQL_SCHEMA_TERM, "schema");
    text(SQL_TABLE_TERM, "table");
    text(SQL_PROCEDURE_TERM, "procedure");
    text(SQL_KEYWORDS, "");
    text(SQL_SPECIAL_CHARACTERS, "");
    text(SQL_MULT_RESULT_SETS, "Y");
    text(SQL_MULTIPLE_ACTIVE_TXN, "Y");
    text(SQL_NEED_LONG_DATA_LEN, "N");
    text(SQL_DATA_SOURCE_READ_ONLY, "N");
    text(SQL_ACCESSIBLE_TABLES, "Y");
    text(SQL_ACCESSIBLE_PROCEDURES, "Y");
    text(SQL_PROCEDURES, "Y");
    text(SQL_COLUMN_ALIAS, "Y");
    text(SQL_LIKE_ESCAPE_CLAUSE, "Y");
    text(SQL_ORDER_BY_COLUMNS_IN_SELECT, "N");
    text(SQL_EXPRESSIONS_IN_ORDERBY, "Y");
    text(SQL_OUTER_JOINS, "Y");
    text(SQL_ROW_UPDATES, "N");
    text(SQL_INTEGRITY, "N");
    text(SQL_MAX_ROW_SIZE_INCLUDES_LONG, "N");
    text(SQL_DESCRIBE_PARAMETER, "Y");
    text(SQL_CATALOG_NAME, "Y");
    text(SQL_COLLATION_SEQ, "");
    text(SQL_XOPEN_CLI_YEAR, "1995");
    // SQL_CB_PRESERVE in these two answers is what makes EndTranDbc leave cursors alone by
    // default. The answers thus steer the driver's behaviour as well as describing it.
    num(SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_PRESERVE, 2);
    num(SQL_CURSOR_ROLLBACK_BEHAVIOR, SQL_CB_PRESERVE, 2);
    num(SQL_TXN_CAPABLE, SQL_TC_ALL, 2);
    num(SQL_MAX_DRIVER_CONNECTIONS, 0, 2);
    num(SQL_MAX_CONCURRENT_ACTIVITIES, 0, 2);
    num(SQL_ODBC_API_CONFORMANCE, SQL_OAC_LEVEL2, 2);
    num(SQL_ODBC_SQL_CONFORMANCE, SQL_OSC_CORE, 2);
    num(SQL_MAX_COLUMN_NAME_LEN, 128, 2);
    num(SQL_MAX_TABLE_NAME_LEN, 128, 2);
    num(SQL_MAX_CURSOR_NAME_LEN, 128, 2);
    num(SQL_CONCAT_NULL_BEHAVIOR, SQL_CB_NULL, 2);
    num(SQL_NON_NULLABLE_COLUMNS, SQL_NNC_NON_NULL, 2);
    num(SQL_NULL_COLLATION, SQL_NC_LOW, 2);
    num(SQL_IDENTIFIER_CASE, SQL_IC_MIXED, 2);
    num(SQL_QUOTED_IDENTIFIER_CASE, SQL_IC_SENSITIVE, 2);
    num(SQL_GETDATA_EXTENSIONS, SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK | SQL_GD_BOUND, 4);
    num(SQL_SCROLL_OPTIONS, SQL_SO_FORWARD_ONLY | SQL_SO_STATIC, 4);
    num(SQL_TXN_ISOLATION_OPTION, SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED |
                                      SQL_TXN_REPEATABLE_READ | SQL_TXN_SERIALIZABLE, 4);
    num(SQL_DEFAULT_TXN_ISOLATION, SQL_TXN_READ_COMMITTED, 4);
    num(SQL_OJ_CAPABILITIES, SQL_OJ_LEFT | SQL_OJ_NESTED, 4);
    num(65003, SQL_OJ_LEFT | SQL_OJ_NESTED, 4);  // SQL_OJ_CAPABILITIES as ODBC 2 drivers know it
    num(SQL_ASYNC_MODE, SQL_AM_STATEMENT, 4);
    num(SQL_BOOKMARK_PERSISTENCE, 0, 4);
    num(SQL_POS_OPERATIONS, SQL_POS_POSITION, 4);
    num(SQL_STATIC_SENSITIVITY, 0, 4);
    num(SQL_LOCK_TYPES, SQL_LCK_NO_CHANGE, 4);
    num(SQL_SCROLL_CONCURRENCY, SQL_SCCO_READ_ONLY, 4);
    num(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, SQL_CA1_NEXT, 4);
    num(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY, 4);
    num(SQL_STATIC_CURSOR_ATTRIBUTES1, SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE, 4);
    num(SQL_STATIC_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY, 4);
    num(SQL_DYNAMIC_CURSOR_ATTRIBUTES1, 0, 4);
    num(SQL_DYNAMIC_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY, 4);
    num(SQL_KEYSET_CURSOR_ATTRIBUTES1, 0, 4);
    num(SQL_KEYSET_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY, 4);
    num(SQL_ODBC_INTERFACE_CONFORMANCE, SQL_OIC_CORE, 4);
    num(SQL_SQL_CONFORMANCE, SQL_SC_SQL92_ENTRY, 4);
    num(SQL_CONVERT_FUNCTIONS, 0, 4);
    num(SQL_NUMERIC_FUNCTIONS, 0, 4);
    num(SQL_STRING_FUNCTIONS, 0, 4);
    num(SQL_SYSTEM_FUNCTIONS, 0, 4);
    num(SQL_TIMEDATE_FUNCTIONS, 0, 4);
    num(SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, 0, 4);
    num(SQL_BATCH_SUPPORT, 0, 4);
    num(SQL_PARAM_ARRAY_ROW_COUNTS, SQL_PARC_BATCH, 4);
    num(SQL_PARAM_ARRAY_SELECTS, SQL_PAS_BATCH, 4);
    return t;
  }();
  return table;
}

// The answer for an information type on a connection: the scripted one,
// else the built-in one; false for a type the driver does not know.
static bool FindInfo(const Dbc *d, int type, InfoValue *out) {
  // Scripted answers come first and so can replace the two names below as well as the built-in
  // entries. The answer is copied out, which keeps callers from altering the stored one.
  auto &scripted = S().info;
  auto it = scripted.find(type);
  if (it != scripted.end()) {
    *out = it->second;
    return true;
  }
  // These differ from connection to connection and so cannot stand in the shared table.
  if (type == SQL_DATA_SOURCE_NAME || type == SQL_USER_NAME) {
    out->is_text = true;
    out->text = type == SQL_DATA_SOURCE_NAME ? d->dsn : d->uid;
    return true;
  }
  auto b = BuiltinInfo().find(type);
  if (b == BuiltinInfo().end()) return false;
  *out = b->second;
  return true;
}

// Buffer length and returned length count bytes, also for SQLGetInfoW.
template <class C>
static SQLRETURN GetInfoT(const char *entry, SQLHDBC hdbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT buflen,
                          SQLSMALLINT *len) {
  // Unlike connection attributes, information needs an open connection. A negative buffer length
  // is refused before the type is looked up, even for numeric answers that do not use the length.
  Call c(entry);
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  c.Num("InfoType", type).Pointer("InfoValue", value).Num("BufferLength", buflen).Pointer("StringLength", len);
  if (!c.Start(d)) return c.Finish();
  if (!d->connected) return c.End(c.Error("08003", "[vtd] Connection not open"));
  if (buflen < 0) return c.End(c.Error("HY090", "[vtd] Invalid string or buffer length"));
  InfoValue v;
  if (!FindInfo(d, type, &v)) return c.End(c.Error("HY096", "[vtd] Information type out of range"));
  if (v.is_text) return c.End(PutResult(c, v.text, static_cast<C *>(value), buflen, len, true));
  if (value != nullptr) {
    // The width comes from the entry and not from buflen, which does not count for numbers.
    // Narrowing keeps the low bits: a scripted 70000 with size 2 reaches the application as 4464.
    if (v.size == 2) {
      SQLUSMALLINT x = static_cast<SQLUSMALLINT>(v.num);
      memcpy(value, &x, 2);
    } else if (v.size == 8) {
      memcpy(value, &v.num, 8);
    } else {
      SQLUINTEGER x = static_cast<SQLUINTEGER>(v.num);
      memcpy(value, &x, 4);
    }
  }
  // Reported even when no value buffer was given, so an application can ask for the length alone.
  if (len != nullptr) *len = static_cast<SQLSMALLINT>(v.size);
  return c.End(SQL_SUCCESS);
}

// SQL_API_ numbers of the ODBC functions, by plain name.
struct ApiName {
  // Several names may share an id: SQLColAttribute and SQLColAttributes do.
  SQLUSMALLINT id;
  // Without the W or A suffix, which Supported adds when it looks for exports.
  const char *name;
};

// Supported searches this table from the start. A function that is not listed counts as
// unsupported, even when the library exports it, unless a test scripts its answer.
static const ApiName kApiNames[] = {
    {SQL_API_SQLALLOCCONNECT, "SQLAllocConnect"}, {SQL_API_SQLALLOCENV, "SQLAllocEnv"},
    {SQL_API_SQLALLOCHANDLE, "SQLAllocHandle"}, {SQL_API_SQLALLOCSTMT, "SQLAllocStmt"},
    {SQL_API_SQLBINDCOL, "SQLBindCol"}, {SQL_API_SQLBINDPARAM, "SQLBindParam"},
    {SQL_API_SQLCANCEL, "SQLCancel"}, {SQL_API_SQLCLOSECURSOR, "SQLCloseCursor"},
    {SQL_API_SQLCOLATTRIBUTE, "SQLColAttribute"}, {SQL_API_SQLCOLATTRIBUTES, "SQLColAttributes"},
    {SQL_API_SQLCOLUMNS, "SQLColumns"}, {SQL_API_SQLCONNECT, "SQLConnect"},
    {SQL_API_SQLCOPYDESC, "SQLCopyDesc"}, {SQL_API_SQLDATASOURCES, "SQLDataSources"},
    {SQL_API_SQLDESCRIBECOL, "SQLDescribeCol"}, {SQL_API_SQLDISCONNECT, "SQLDisconnect"},
    {SQL_API_SQLENDTRAN, "SQLEndTran"}, {SQL_API_SQLERROR, "SQLError"},
    {SQL_API_SQLEXECDIRECT, "SQLExecDirect"}, {SQL_API_SQLEXECUTE, "SQLExecute"},
    {SQL_API_SQLFETCH, "SQLFetch"}, {SQL_API_SQLFETCHSCROLL, "SQLFetchScroll"},
    {SQL_API_SQLFREECONNECT, "SQLFreeConnect"}, {SQL_API_SQLFREEENV, "SQLFreeEnv"},
    {SQL_API_SQLFREEHANDLE, "SQLFreeHandle"}, {SQL_API_SQLFREESTMT, "SQLFreeStmt"},
    {SQL_API_SQLGETCONNECTATTR, "SQLGetConnectAttr"}, {SQL_API_SQLGETCONNECTOPTION, "SQLGetConnectOption"},
    {SQL_API_SQLGETCURSORNAME, "SQLGetCursorName"}, {SQL_API_SQLGETDATA, "SQLGetData"},
    {SQL_API_SQLGETDESCFIELD, "SQLGetDescField"}, {SQL_API_SQLGETDESCREC, "SQLGetDescRec"},
    {SQL_API_SQLGETDIAGFIELD, "SQLGetDiagField"}, {SQL_API_SQLGETDIAGREC, "SQLGetDiagRec"},
    {SQL_API_SQLGETENVATTR, "SQLGetEnvAttr"}, {SQL_API_SQLGETFUNCTIONS, "SQLGetFunctions"},
    {SQL_API_SQLGETINFO, "SQLGetInfo"}, {SQL_API_SQLGETSTMTATTR, "SQLGetStmtAttr"},
    {SQL_API_SQLGETSTMTOPTION, "SQLGetStmtOption"}, {SQL_API_SQLGETTYPEINFO, "SQLGetTypeInfo"},
    {SQL_API_SQLNUMRESULTCOLS, "SQLNumResultCols"}, {SQL_API_SQLPARAMDATA, "SQLParamData"},
    {SQL_API_SQLPREPARE, "SQLPrepare"}, {SQL_API_SQLPUTDATA, "SQLPutData"},
    {SQL_API_SQLROWCOUNT, "SQLRowCount"}, {SQL_API_SQLSETCONNECTATTR, "SQLSetConnectAttr"},
    {SQL_API_SQLSETCONNECTOPTION, "SQLSetConnectOption"}, {SQL_API_SQLSETCURSORNAME, "SQLSetCursorName"},
    {SQL_API_SQLSETDESCFIELD, "SQLSetDescField"}, {SQL_API_SQLSETDESCREC, "SQLSetDescRec"},
    {SQL_API_SQLSETENVATTR, "SQLSetEnvAttr"}, {SQL_API_SQLSETPARAM, "SQLSetParam"},
    {SQL_API_SQLSETSTMTATTR, "SQLSetStmtAttr"}, {SQL_API_SQLSETSTMTOPTION, "SQLSetStmtOption"},
    {SQL_API_SQLSPECIALCOLUMNS, "SQLSpecialColumns"}, {SQL_API_SQLSTATISTICS, "SQLStatistics"},
    {SQL_API_SQLTABLES, "SQLTables"}, {SQL_API_SQLTRANSACT, "SQLTransact"},
    {SQL_API_SQLBULKOPERATIONS, "SQLBulkOperations"}, {SQL_API_SQLBINDPARAMETER, "SQLBindParameter"},
    {SQL_API_SQLBROWSECONNECT, "SQLBrowseConnect"}, {SQL_API_SQLCOLUMNPRIVILEGES, "SQLColumnPrivileges"},
    {SQL_API_SQLDESCRIBEPARAM, "SQLDescribeParam"}, {SQL_API_SQLDRIVERCONNECT, "SQLDriverConnect"},
    {SQL_API_SQLDRIVERS, "SQLDrivers"}, {SQL_API_SQLEXTENDEDFETCH, "SQLExtendedFetch"},
    {SQL_API_SQLFOREIGNKEYS, "SQLForeignKeys"}, {SQL_API_SQLMORERESULTS, "SQLMoreResults"},
    {SQL_API_SQLNATIVESQL, "SQLNativeSql"}, {SQL_API_SQLNUMPARAMS, "SQLNumParams"},
    {SQL_API_SQLPARAMOPTIONS, "SQLParamOptions"}, {SQL_API_SQLPRIMARYKEYS, "SQLPrimaryKeys"},
    {SQL_API_SQLPROCEDURECOLUMNS, "SQLProcedureColumns"}, {SQL_API_SQLPROCEDURES, "SQLProcedures"},
    {SQL_API_SQLSETPOS, "SQLSetPos"}, {SQL_API_SQLSETSCROLLOPTIONS, "SQLSetScrollOptions"},
    {SQL_API_SQLTABLEPRIVILEGES, "SQLTablePrivileges"},
};

// Whether the driver offers a function: the scripted answer, else
// whether this library exports its plain, W or A entry.
static bool Supported(SQLUSMALLINT id) {
  // A scripted 0 has to win over an existing export, so finding an entry settles the matter
  // whatever its value.
  auto it = S().functions.find(id);
  if (it != S().functions.end()) return it->second != 0;
  for (const ApiName &a : kApiNames) {
    // A row whose entries are not exported does not end the search, since a later row can have the
    // same id. SQLColAttribute and SQLColAttributes share one, so a library with just the older
    // function is still found to support it.
    if (a.id != id) continue;
    std::string n = a.name;
    if (Exported(n.c_str()) || Exported((n + "W").c_str()) || Exported((n + "A").c_str())) return true;
  }
  return false;
}

static SQLRETURN GetFunctions(Call &c, Dbc *d, SQLUSMALLINT id, SQLUSMALLINT *supported) {
  // Null for the output is accepted and does nothing. The size of the array behind it depends on
  // id: 100 elements for the ODBC 2 list, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE words for the ODBC 3
  // bitmap, or a single value.
  if (!d->connected) return c.Error("HY010", "[vtd] Function sequence error");
  if (supported == nullptr) return SQL_SUCCESS;
  if (id == SQL_API_ALL_FUNCTIONS) {
    // One element per function number from 0 to 99. Functions with higher numbers do not fit this
    // form and need the bitmap or a single query.
    for (SQLUSMALLINT i = 0; i < 100; i++) supported[i] = Supported(i) ? SQL_TRUE : SQL_FALSE;
  } else if (id == SQL_API_ODBC3_ALL_FUNCTIONS) {
    // The words must be cleared first because the bits are ORed into whatever the application's
    // buffer holds.
    for (int w = 0; w < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE; w++) supported[w] = 0;
    for (int i = 0; i < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * 16; i++) {
      // The upper bits of the number pick the word and the low four the bit: function 1012 sets
      // bit 4 of word 63, as 63 * 16 + 4 = 1012.
      if (Supported(static_cast<SQLUSMALLINT>(i))) supported[i >> 4] |= static_cast<SQLUSMALLINT>(1 << (i & 15));
    }
  } else {
    *supported = Supported(id) ? SQL_TRUE : SQL_FALSE;
  }
  return SQL_SUCCESS;
}

// ---------------------------------------------------------------------
// Transactions.

static SQLRETURN EndTranDbc(Call &c, Dbc *d, SQLSMALLINT completion) {
  // No data is committed or rolled back. A transaction's end shows in the cursors of the
  // connection's statements and in nothing else.
  if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) {
    return c.Error("HY012", "[vtd] Invalid transaction operation code");
  }
  InfoValue behaviour;
  int type = completion == SQL_COMMIT ? SQL_CURSOR_COMMIT_BEHAVIOR : SQL_CURSOR_ROLLBACK_BEHAVIOR;
  // The behaviour is read through FindInfo, so scripting SQL_CURSOR_COMMIT_BEHAVIOR changes what a
  // commit does. With SQL_CB_CLOSE the cursors close and statements stay prepared; with
  // SQL_CB_DELETE they must be prepared again. SQL_CB_PRESERVE skips the loop.
  if (FindInfo(d, type, &behaviour) && behaviour.num != SQL_CB_PRESERVE) {
    for (Stmt *s : d->stmts) {
      CloseCursor(s);
      if (behaviour.num == SQL_CB_DELETE) s->prepared = false;
    }
  }
  return SQL_SUCCESS;
}

static SQLRETURN EndTran(Call &c, Handle *h, SQLSMALLINT completion) {
  // Whatever is not a connection is cast to an environment, so callers must let no other kind
  // through. For an environment, closed connections are skipped, and a failure on one does not
  // stop the rest: it turns the overall result into SQL_ERROR.
  if (h->kind == SQL_HANDLE_DBC) return EndTranDbc(c, static_cast<Dbc *>(h), completion);
  SQLRETURN rc = SQL_SUCCESS;
  for (Dbc *d : static_cast<Env *>(h)->dbcs) {
    if (d->connected && EndTranDbc(c, d, completion) != SQL_SUCCESS) rc = SQL_ERROR;
  }
  return rc;
}

// ---------------------------------------------------------------------
// Diagnostics.

static const char *Origin(const std::string &state) {
  return state.compare(0, 2, "IM") == 0 || state.compare(0, 2, "HY") == 0 ? "ODBC 3.0" : "ISO 9075";
}

template <class C>
static SQLRETURN PutDiag(const Diag &d, C *state, SQLINTEGER *native, C *msg, SQLSMALLINT buflen,
                         SQLSMALLINT *textlen) {
  // One flag serves both copies, and the second overwrites it, so the return code tells whether
  // the message was cut and says nothing of the state.
  bool cut;
  // Five characters and the terminator: the state buffer has a fixed size in ODBC, and no length
  // is passed for it.
  PutText(d.state, state, 6, &cut);
  if (native != nullptr) *native = d.native;
  SQLLEN n = PutText(d.message, msg, buflen, &cut);
  if (textlen != nullptr) *textlen = static_cast<SQLSMALLINT>(n);
  // Without a message buffer nothing was lost to the caller, so asking for the length alone gives
  // plain SQL_SUCCESS.
  return msg != nullptr && cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

template <class C>
static SQLRETURN GetDiagRecT(const char *entry, SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT rec, C *state,
                             SQLINTEGER *native, C *msg, SQLSMALLINT buflen, SQLSMALLINT *textlen) {
  // Reading must not clear the records it is about to read, hence kKeepDiags at Start. The records
  // also remain afterwards, so the same number can be read again, unlike with SQLError.
  Call c(entry);
  c.Num("HandleType", type);
  Handle *h = c.Hnd("Handle", handle, type);
  c.Num("RecNumber", rec).Pointer("SQLState", state).Pointer("NativeErrorPtr", native);
  c.Pointer("MessageText", msg).Num("BufferLength", buflen).Pointer("TextLengthPtr", textlen);
  if (!c.Start(h, Call::kKeepDiags)) return c.Finish();
  // Returned without c.Error, because posting a record about this call would add to the list that
  // the application is reading. Records count from 1, so 0 is an error here although
  // SQLGetDiagField takes it as the header.
  if (rec < 1 || buflen < 0) return c.End(SQL_ERROR);
  if (static_cast<size_t>(rec) > h->diags.size()) return c.End(SQL_NO_DATA);
  return c.End(PutDiag(h->diags[rec - 1], state, native, msg, buflen, textlen));
}

template <class C>
static SQLRETURN PutDiagText(const std::string &text, SQLPOINTER info, SQLSMALLINT buflen, SQLSMALLINT *len) {
  // Lengths are bytes outside and characters inside. With a two-byte C, a 12-byte buffer holds 6
  // characters, just enough for an SQLSTATE and its terminator, and the length reported is 10.
  bool cut;
  SQLLEN n = PutText(text, static_cast<C *>(info), buflen / static_cast<SQLLEN>(sizeof(C)), &cut);
  if (len != nullptr) *len = static_cast<SQLSMALLINT>(n * sizeof(C));
  return info != nullptr && cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

template <class T>
static SQLRETURN PutDiagNum(T v, SQLPOINTER info) {
  // The width written is that of T, so callers cast to the type ODBC gives the field. Passing
  // size() without a cast would write eight bytes into an application's SQLINTEGER on a 64-bit
  // platform.
  if (info != nullptr) memcpy(info, &v, sizeof v);
  return SQL_SUCCESS;
}

// Header fields (record 0) and record fields; buffer lengths in bytes.
template <class C>
static SQLRETURN GetDiagField(Handle *h, SQLSMALLINT rec, SQLSMALLINT field, SQLPOINTER info, SQLSMALLINT buflen,
                              SQLSMALLINT *len) {
  // Stays null for other kinds of handle, and the fields that exist for statements alone test it.
  Stmt *s = h->kind == SQL_HANDLE_STMT ? static_cast<Stmt *>(h) : nullptr;
  if (rec == 0) {
    switch (field) {
      case SQL_DIAG_NUMBER: return PutDiagNum(static_cast<SQLINTEGER>(h->diags.size()), info);
      case SQL_DIAG_RETURNCODE: return PutDiagNum(h->last_rc, info);
      case SQL_DIAG_ROW_COUNT:
      case SQL_DIAG_CURSOR_ROW_COUNT: {
        if (s == nullptr) return SQL_ERROR;
        const ResultSet *rs = s->Current();
        // Without a current result both counts are 0. Otherwise the row count is the one recorded
        // for the result, while the cursor row count is the number of rows it really holds; the
        // two can differ.
        SQLLEN n = rs == nullptr ? 0 : field == SQL_DIAG_ROW_COUNT ? rs->rowcount : static_cast<SQLLEN>(rs->rows.size());
        return PutDiagNum(n, info);
      }
      case SQL_DIAG_DYNAMIC_FUNCTION:
        if (s == nullptr) return SQL_ERROR;
        // The driver does not work out what kind of statement was run, so the name is empty and
        // the code below says unknown.
        return PutDiagText<C>("", info, buflen, len);
      case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
        if (s == nullptr) return SQL_ERROR;
        return PutDiagNum(static_cast<SQLINTEGER>(SQL_DIAG_UNKNOWN_STATEMENT), info);
      default: return SQL_ERROR;
    }
  }
  // The header switch returns in each of its branches, so rec is not 0 from here on, and once both
  // checks have passed rec - 1 is a valid index.
  if (rec < 0) return SQL_ERROR;
  if (static_cast<size_t>(rec) > h->diags.size()) return SQL_NO_DATA;
  const Diag &d = h->diags[rec - 1];
  switch (field) {
    case SQL_DIAG_SQLSTATE: return PutDiagText<C>(d.state, info, buflen, len);
    case SQL_DIAG_NATIVE: return PutDiagNum(d.native, info);
    case SQL_DIAG_MESSAGE_TEXT: return PutDiagText<C>(d.message, info, buflen, len);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN: return PutDiagText<C>(Origin(d.state), info, buflen, len);
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: {
      // Finds the connection behind the handle: itself, the statement's or the descriptor's. An
      // environment has none and gives an empty name.
      const Dbc *dbc = h->kind == SQL_HANDLE_DBC ? static_cast<Dbc *>(h)
                       : s != nullptr                ? s->dbc
                       : h->kind == SQL_HANDLE_DESC ? static_cast<Desc *>(h)->dbc
                                                    : nullptr;
      return PutDiagText<C>(dbc != nullptr ? dbc->dsn : "", info, buflen, len);
    }
    case SQL_DIAG_ROW_NUMBER:
      if (s == nullptr) return SQL_ERROR;
      // No row or column is tracked for a record, so both fields answer with ODBC's "unknown"
      // values.
      return PutDiagNum(static_cast<SQLLEN>(SQL_ROW_NUMBER_UNKNOWN), info);
    case SQL_DIAG_COLUMN_NUMBER:
      if (s == nullptr) return SQL_ERROR;
      return PutDiagNum(static_cast<SQLINTEGER>(SQL_COLUMN_NUMBER_UNKNOWN), info);
    default: return SQL_ERROR;
  }
}

template <class C>
static SQLRETURN GetDiagFieldT(const char *entry, SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT rec,
                               SQLSMALLINT field, SQLPOINTER info, SQLSMALLINT buflen, SQLSMALLINT *len) {
  // Like GetDiagRecT, keeps the records at Start. An undefined field or record number gives a bare
  // SQL_ERROR without a new record.
  Call c(entry);
  c.Num("HandleType", type);
  Handle *h = c.Hnd("Handle", handle, type);
  c.Num("RecNumber", rec).Num("DiagIdentifier", field).Pointer("DiagInfo", info).Num("BufferLength", buflen);
  c.Pointer("StringLength", len);
  if (!c.Start(h, Call::kKeepDiags)) return c.Finish();
  return c.End(GetDiagField<C>(h, rec, field, info, buflen, len));
}

// SQLError: the first of the statement, connection and environment that
// is given; each record is returned once.
template <class C>
static SQLRETURN ErrorT(const char *entry, SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, C *state, SQLINTEGER *native,
                        C *msg, SQLSMALLINT buflen, SQLSMALLINT *textlen) {
  Call c(entry);
  Handle *e = c.Hnd("EnvironmentHandle", henv, SQL_HANDLE_ENV);
  Handle *d = c.Hnd("ConnectionHandle", hdbc, SQL_HANDLE_DBC);
  Handle *s = c.Hnd("StatementHandle", hstmt, SQL_HANDLE_STMT);
  c.Pointer("Sqlstate", state).Pointer("NativeError", native).Pointer("MessageText", msg);
  c.Num("BufferLength", buflen).Pointer("TextLength", textlen);
  // The choice goes by the handles as passed and not by what the lookup made of them. A statement
  // handle that is no good therefore does not fall back to the records of the connection given
  // beside it.
  Handle *h = hstmt != nullptr ? s : hdbc != nullptr ? d : e;
  if (!c.Start(h, Call::kKeepDiags)) return c.Finish();
  if (h->diags.empty()) return c.End(SQL_NO_DATA);
  // Copied before erase(), which would leave a reference to the front element dangling. The record
  // is gone even if the message is then cut, so a second call with a larger buffer gets the next
  // record.
  Diag first = h->diags.front();
  h->diags.erase(h->diags.begin());
  return c.End(PutDiag(first, state, native, msg, buflen, textlen));
}

}  // namespace vtd

// ---------------------------------------------------------------------
// The entries.

using namespace vtd;

// CH is the character type of an entry. The parameter names in these lists are used again in the
// argument lists given to VTD_ENTRIES below, so a name must be changed in both places.
#define CONNECT_PARAMS(CH) \
  (SQLHDBC h, CH *dsn, SQLSMALLINT n1, CH *uid, SQLSMALLINT n2, CH *pwd, SQLSMALLINT n3)
#define DRIVERCONNECT_PARAMS(CH)                                                                    \
  (SQLHDBC h, SQLHWND hwnd, CH *in, SQLSMALLINT inlen, CH *out, SQLSMALLINT outmax, SQLSMALLINT *outlen, \
   SQLUSMALLINT completion)
#define BROWSECONNECT_PARAMS(CH) \
  (SQLHDBC h, CH *in, SQLSMALLINT inlen, CH *out, SQLSMALLINT outmax, SQLSMALLINT *outlen)
#define NATIVESQL_PARAMS(CH) \
  (SQLHDBC h, CH *in, SQLINTEGER inlen, CH *out, SQLINTEGER outmax, SQLINTEGER *outlen)
#define GETINFO_PARAMS(CH) \
  (SQLHDBC h, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT buflen, SQLSMALLINT *len)
// CH is unused here and in the other lists whose text travels through an untyped pointer. The
// character type then reaches the template through its template argument alone.
#define SETCONNECTATTR_PARAMS(CH) (SQLHDBC h, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len)
#define GETCONNECTATTR_PARAMS(CH) \
  (SQLHDBC h, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER buflen, SQLINTEGER *len)
#define SETCONNECTOPTION_PARAMS(CH) (SQLHDBC h, SQLUSMALLINT option, SQLULEN value)
#define GETCONNECTOPTION_PARAMS(CH) (SQLHDBC h, SQLUSMALLINT option, SQLPOINTER value)
#define GETDIAGREC_PARAMS(CH)                                                                     \
  (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT rec, CH *state, SQLINTEGER *native, CH *msg, \
   SQLSMALLINT buflen, SQLSMALLINT *textlen)
#define GETDIAGFIELD_PARAMS(CH)                                                                          \
  (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT rec, SQLSMALLINT field, SQLPOINTER info, SQLSMALLINT buflen, \
   SQLSMALLINT *len)
#define ERROR_PARAMS(CH)                                                                              \
  (SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, CH *state, SQLINTEGER *native, CH *msg, SQLSMALLINT buflen, \
   SQLSMALLINT *textlen)

extern "C" {

// Each use ties a function's plain name to its template, its parameter list and the arguments to
// pass on. The arguments must stand in the order of the template's parameters after entry; several
// neighbours have the same type, so the compiler would not notice a swap.
VTD_ENTRIES(SQLConnect, ConnectT, CONNECT_PARAMS, (h, dsn, n1, uid, n2, pwd, n3))
VTD_ENTRIES(SQLDriverConnect, DriverConnectT, DRIVERCONNECT_PARAMS,
            (h, hwnd, in, inlen, out, outmax, outlen, completion))
VTD_ENTRIES(SQLBrowseConnect, BrowseConnectT, BROWSECONNECT_PARAMS, (h, in, inlen, out, outmax, outlen))
VTD_ENTRIES(SQLNativeSql, NativeSqlT, NATIVESQL_PARAMS, (h, in, inlen, out, outmax, outlen))
VTD_ENTRIES(SQLGetInfo, GetInfoT, GETINFO_PARAMS, (h, type, value, buflen, len))
VTD_ENTRIES(SQLSetConnectAttr, SetConnectAttrT, SETCONNECTATTR_PARAMS, (h, attr, value, len))
VTD_ENTRIES(SQLGetConnectAttr, GetConnectAttrT, GETCONNECTATTR_PARAMS, (h, attr, value, buflen, len))
VTD_ENTRIES(SQLSetConnectOption, SetConnectOptionT, SETCONNECTOPTION_PARAMS, (h, option, value))
VTD_ENTRIES(SQLGetConnectOption, GetConnectOptionT, GETCONNECTOPTION_PARAMS, (h, option, value))
VTD_ENTRIES(SQLGetDiagRec, GetDiagRecT, GETDIAGREC_PARAMS, (type, handle, rec, state, native, msg, buflen, textlen))
VTD_ENTRIES(SQLGetDiagField, GetDiagFieldT, GETDIAGFIELD_PARAMS, (type, handle, rec, field, info, buflen, len))
VTD_ENTRIES(SQLError, ErrorT, ERROR_PARAMS, (henv, hdbc, hstmt, state, native, msg, buflen, textlen))

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output) {
  Call c("SQLAllocHandle");
  c.Num("HandleType", type);
  int kind = InputKind(type);
  // An environment or an unknown type has no input handle to look up. The comma expression logs
  // the raw pointer and yields null, which keeps the argument in its place in the log.
  Handle *in = kind != 0 ? c.Hnd("InputHandle", input, kind) : (c.Pointer("InputHandle", input), nullptr);
  c.Pointer("OutputHandle", output);
  // kNoHandle lets the call start although in is null. For the types that need a parent, the
  // handle is required and Start has to accept it before AllocHandle casts it.
  if (!c.Start(in, kind == 0 ? Call::kNoHandle : 0)) return c.Finish();
  return c.End(AllocHandle(c, type, in, output));
}

SQLRETURN SQL_API SQLAllocEnv(SQLHENV *output) {
  Call c("SQLAllocEnv");
  c.Pointer("EnvironmentHandle", output);
  if (!c.Start(nullptr, Call::kNoHandle)) return c.Finish();
  // Returned as a bare code: no handle exists yet on which a diagnostic could be posted.
  if (output == nullptr) return c.End(SQL_ERROR);
  // Made directly and not through AllocHandle, which would leave the version unset. An application
  // that uses this ODBC 2 call does not set a version itself.
  Env *e = NewEnv(SQL_OV_ODBC2);
  *output = e;
  c.Output("EnvironmentHandle", e->name);
  return c.End(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLAllocConnect(SQLHENV henv, SQLHDBC *output) {
  Call c("SQLAllocConnect");
  Env *e = c.EnvArg("EnvironmentHandle", henv);
  c.Pointer("ConnectionHandle", output);
  if (!c.Start(e)) return c.Finish();
  // Shares the path of SQLAllocHandle, so the null check on the output pointer and the logging of
  // the new handle's name are the same for both.
  return c.End(AllocHandle(c, SQL_HANDLE_DBC, e, output));
}

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC hdbc, SQLHSTMT *output) {
  Call c("SQLAllocStmt");
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  c.Pointer("StatementHandle", output);
  if (!c.Start(d)) return c.Finish();
  // The check that the connection is open is made in AllocHandle.
  return c.End(AllocHandle(c, SQL_HANDLE_STMT, d, output));
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  Call c("SQLFreeHandle");
  c.Num("HandleType", type);
  Handle *h = c.Hnd("Handle", handle, type);
  if (!c.Start(h)) return c.Finish();
  // FreeHandle goes by the kind stored in the handle, not by the type argument, which has served
  // its purpose in the lookup above.
  return c.End(FreeHandle(c, h));
}

SQLRETURN SQL_API SQLFreeEnv(SQLHENV henv) {
  Call c("SQLFreeEnv");
  Env *e = c.EnvArg("EnvironmentHandle", henv);
  if (!c.Start(e)) return c.Finish();
  // Fails with HY010 while connections remain, just as SQLFreeHandle does.
  return c.End(FreeHandle(c, e));
}

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC hdbc) {
  Call c("SQLFreeConnect");
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  if (!c.Start(d)) return c.Finish();
  // A connection must be disconnected first; otherwise FreeHandle answers HY010 and keeps it.
  return c.End(FreeHandle(c, d));
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV henv, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len) {
  Call c("SQLSetEnvAttr");
  Env *e = c.EnvArg("EnvironmentHandle", henv);
  // The value is logged as a number because the environment attributes handled here are integers.
  // The length is logged and not used for the same reason.
  c.Num("Attribute", attr).Num("Value", reinterpret_cast<SQLLEN>(value)).Num("StringLength", len);
  if (!c.Start(e)) return c.Finish();
  return c.End(SetEnvAttr(c, e, attr, value));
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV henv, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER buflen,
                                SQLINTEGER *len) {
  Call c("SQLGetEnvAttr");
  Env *e = c.EnvArg("EnvironmentHandle", henv);
  c.Num("Attribute", attr).Pointer("Value", value).Num("BufferLength", buflen).Pointer("StringLength", len);
  if (!c.Start(e)) return c.Finish();
  // The buffer length is not passed on: the answer has the fixed size of an SQLINTEGER.
  return c.End(GetEnvAttr(c, e, attr, value, len));
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC hdbc) {
  Call c("SQLDisconnect");
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  if (!c.Start(d)) return c.Finish();
  return c.End(Disconnect(c, d));
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT id, SQLUSMALLINT *supported) {
  Call c("SQLGetFunctions");
  Dbc *d = c.DbcArg("ConnectionHandle", hdbc);
  c.Num("FunctionId", id).Pointer("Supported", supported);
  if (!c.Start(d)) return c.Finish();
  return c.End(GetFunctions(c, d, id, supported));
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
  Call c("SQLEndTran");
  c.Num("HandleType", type);
  // EndTran would take a statement or descriptor for an environment. Asking for kind -1, which no
  // handle made here has, keeps such a handle from getting that far.
  Handle *h = type == SQL_HANDLE_ENV || type == SQL_HANDLE_DBC ? c.Hnd("Handle", handle, type)
                                                               : c.Hnd("Handle", handle, -1);
  c.Num("CompletionType", completion);
  if (!c.Start(h)) return c.Finish();
  return c.End(EndTran(c, h, completion));
}

SQLRETURN SQL_API SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT completion) {
  Call c("SQLTransact");
  Handle *e = c.Hnd("EnvironmentHandle", henv, SQL_HANDLE_ENV);
  Handle *d = c.Hnd("ConnectionHandle", hdbc, SQL_HANDLE_DBC);
  c.Num("CompletionType", completion);
  // A given connection wins over the environment and limits the transaction to itself. With a null
  // connection the call covers the environment's open connections.
  Handle *h = hdbc != nullptr ? d : e;
  if (!c.Start(h)) return c.Finish();
  // The ODBC 2 argument is unsigned. A value too large for SQLSMALLINT turns negative, 65535 into
  // -1 for instance, and EndTranDbc refuses it with HY012 as neither commit nor rollback.
  return c.End(EndTran(c, h, static_cast<SQLSMALLINT>(completion)));
}

}  // extern "C"
