// SQLSetKeywordValue.cpp - one key of odbc.ini set or deleted.
#include "odbcinst.h"

extern "C" {

BOOL INSTAPI SQLSetKeywordValue(LPCSTR section, LPCSTR key, LPCSTR value) {
  return SQLWritePrivateProfileString(section, key, value, "odbc.ini");
}

BOOL INSTAPI SQLSetKeywordValueW(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  return SQLWritePrivateProfileStringW(section, key, value, L"odbc.ini");
}

}  // extern "C"
