// Shared by the formula tests: the sample note every value test runs against,
// compiling through the C API, and a readable form of values ("a" : "b",
// 1 : 2.5, ERROR:message) so that tables can state expected values as text.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/api/formula.h"
#include "notes/api/memory.h"
#include "notes/api/status.h"
#include "notes/formula/evaluate.h"
#include "notes/formula/memory_context.h"
#include "notes/formula/value.h"

namespace formula_test {

using notesrt::formula::MemoryContext;
using notesrt::formula::Value;

inline TIMEDATE gmt(long jdn, DWORD hundredths) {
  TIMEDATE t;
  t.Innards[0] = hundredths;
  t.Innards[1] = static_cast<DWORD>(jdn);
  return t;
}

// 2000-12-31 is Julian day 2451910 (a Sunday).
inline constexpr long kDueDay = 2451910;

// The note: a memo with texts, numbers, a date, a name, and its identity.
inline MemoryContext sampleNote() {
  MemoryContext note;
  note.set("Subject", Value::text("Hello World"))
      .set("Form", Value::text("Memo"))
      .set("Amount", Value::number(42))
      .set("Prices", Value::numberList({1.5, 2.5, 10}))
      .set("Tags", Value::textList({"red", "green", "blue"}))
      .set("Empty", Value::text(""))
      .set("Author", Value::text("CN=John Doe/OU=Sales/O=Acme"))
      .set("Due", Value::time(notesrt::formula::dateOnly(kDueDay)))
      .set("Count", Value::number(0));
  note.noteId_ = 0x212A;
  note.universalId_.file.Innards[0] = 1;
  note.universalId_.file.Innards[1] = 2;
  note.universalId_.note.Innards[0] = 3;
  note.universalId_.note.Innards[1] = 4;
  note.created_ = gmt(2451545, 4320000);   // 2000-01-01 12:00 GMT
  note.modified_ = gmt(2451546, 4320000);  // 2000-01-02 12:00 GMT
  note.response_ = true;
  note.databaseTitle_ = "Sales";
  note.databasePath_ = "sales.nsf";
  note.userName_ = "CN=Jane Roe/O=Acme";
  note.now_ = gmt(2452076, 4320000);  // 2001-06-15 12:00 GMT
  return note;
}

// Compiles through NSFFormulaCompile; empty bytes (and a test failure) when
// the formula does not compile.
inline std::vector<unsigned char> compile(const std::string &source) {
  DHANDLE handle = NULLHANDLE;
  WORD length = 0, offset = 0, tokenLength = 0;
  STATUS error = 0;
  const STATUS status = NSFFormulaCompile(source.data(), static_cast<WORD>(source.size()), &handle, &length, &error,
                                          &offset, &tokenLength);
  EXPECT_EQ(status, NOERROR) << source << ": compile error " << error << " at " << offset << "+" << tokenLength;
  if (status != NOERROR) return {};
  const auto *p = static_cast<const unsigned char *>(OSLock(handle));
  std::vector<unsigned char> bytes(p, p + length);
  OSUnlock(handle);
  OSMemFree(handle);
  return bytes;
}

// Decompiles through NSFFormulaDecompile; "" and a failure on error.
inline std::string decompile(const std::vector<unsigned char> &bytes, bool selection = false) {
  DHANDLE handle = NULLHANDLE;
  WORD length = 0;
  const STATUS status =
      NSFFormulaDecompile(bytes.data(), static_cast<WORD>(bytes.size()), selection ? 1 : 0, &handle, &length);
  EXPECT_EQ(status, NOERROR);
  if (status != NOERROR) return "";
  const char *p = static_cast<const char *>(OSLock(handle));
  std::string text(p, length);
  EXPECT_EQ(p[length], '\0');
  OSUnlock(handle);
  OSMemFree(handle);
  return text;
}

inline std::string quote(const std::string &s) { return "\"" + s + "\""; }

// "a" : "b" for texts, 1 : 2.5 for numbers, T(day,hundredths) for times,
// ERROR:message for an @Error value.
inline std::string show(const Value &v) {
  using notesrt::formula::ValueKind;
  if (v.isError()) return "ERROR:" + v.errorMessage();
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out += " : ";
    if (v.kind() == ValueKind::Text) out += quote(v.texts()[i]);
    else if (v.kind() == ValueKind::Number) out += notesrt::formula::formatNumber(v.numbers()[i]);
    else {
      const auto &t = v.times()[i];
      out += "T(" + std::to_string(t.lower.Innards[1] & 0xFFFFFF) + "," + std::to_string(t.lower.Innards[0]) + ")";
    }
  }
  return out;
}

// Compiles and evaluates source against note; the formula's value shown.
inline std::string run(const std::string &source, MemoryContext &note,
                       notesrt::formula::FormulaResult *result = nullptr) {
  const std::vector<unsigned char> bytes = compile(source);
  if (bytes.empty()) return "<no compile>";
  notesrt::formula::FormulaResult r;
  const STATUS status = notesrt::formula::evaluateFormula(bytes.data(), bytes.size(), note, r);
  if (result != nullptr) *result = r;
  if (status != NOERROR) return "<status " + std::to_string(status) + ">";
  return show(r.value);
}

}  // namespace formula_test
