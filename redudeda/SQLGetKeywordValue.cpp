// SQLGetKeywordValue.cpp - one value (or list) of odbc.ini.
#include "odbcinst.h"

extern "C" {

BOOL INSTAPI SQLGetKeywordValue(LPCSTR section, LPCSTR key, LPSTR buf, int size,
                                int *len) {
  int n = SQLGetPrivateProfileString(section, key, "", buf, size, "odbc.ini");
  if (len != nullptr) *len = n;
  // A key that is present but empty gives FALSE too, as a missing one does.
  return n != 0;
}

BOOL INSTAPI SQLGetKeywordValueW(LPCWSTR section, LPCWSTR key, LPWSTR buf, int size,
                                 int *len) {
  int n = SQLGetPrivateProfileStringW(section, key, L"", buf, size, L"odbc.ini");
  // For one value cut to fit, n can exceed size: it counts the converted text, not what was
  // stored.
  if (len != nullptr) *len = n;
  return n != 0;
}

}  // extern "C"
