// trace_lines.cpp - see trace_lines.h.
#include "support/trace_lines.h"

#include <stdio.h>

namespace vuri_test {

std::string Ptr(const void *p) {
  char buf[32];
  snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

std::string ArgLine(const std::string &label, const std::string &rest) {
  char buf[32];
  // Pads a short label and cuts a long one, so exactly 15 bytes and the terminator reach buf.
  snprintf(buf, sizeof buf, "%-15.15s", label.c_str());
  return "\t\t" + std::string(buf) + rest + "\n";
}

std::string BoxLine(const std::string &text) {
  std::string padded = text;
  // Text over 40 bytes is not cut; its line just grows wider.
  if (padded.size() < 40) padded.append(40 - padded.size(), ' ');
  return "\t\t\t\t  | " + padded + " |\n";
}

std::string TraceBody(const std::string &file) {
  size_t body = file.find("\n\n");
  size_t footer = file.rfind("\n** Trace finished");
  // A file lacking either mark comes back whole; the last test keeps the unsigned length below
  // from wrapping.
  if (body == std::string::npos || footer == std::string::npos || footer < body + 2)
    return file;
  return file.substr(body + 2, footer - body - 2);
}

}  // namespace vuri_test
