// trace_lines.h - the shapes of trace lines, for expected texts.
#ifndef VURI_TESTS_TRACE_LINES_H
#define VURI_TESTS_TRACE_LINES_H

#include <string>

namespace vuri_test {

// A pointer as the trace prints it ("%p").
std::string Ptr(const void *p);

// One argument line: two tabs, the label in 15 columns, then rest
// ("   value" or " * pointer").
std::string ArgLine(const std::string &label, const std::string &rest);

// One line of the 40-column text box holding text.
std::string BoxLine(const std::string &text);

// A trace file without its header (up to the first empty line) and its
// footer (from the "Trace finished" line).
std::string TraceBody(const std::string &file);

}  // namespace vuri_test

#endif  // VURI_TESTS_TRACE_LINES_H
