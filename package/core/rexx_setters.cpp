// The setters: values of each kind turned into the text a REXX program sees
// and set with setRexxVar, under a NUL-terminated name or a name given by an
// argument. Number formatting of doubles is formatDouble's (format_double.cpp).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"

namespace talvorin {

namespace {

constexpr const char *kSetterFailedText = "Previous variable name is too long";

// Passes the status through unchanged, so a setter can end with it. The name is added before the
// text because the text speaks of the "previous" name; a null name becomes an empty entry.
uint32_t reported(const char *name, uint32_t status) {
  if (status != 0) {
    addErrorText(name == nullptr ? "" : name);
    addErrorText(kSetterFailedText);
  }
  return status;
}

// The name an argument gives, as a NUL-terminated string ("" for none).
std::string nameOf(const RXSTRING &argument) {
  // A null argument and a failed copy both end as "", which setRexxVar refuses with
  // kBadVariableName, so neither can set a variable by accident.
  try {
    return argToCString(argument).value_or(std::string());
  } catch (const std::bad_alloc &) {
    return std::string();
  }
}

}  // namespace

uint32_t setVarBytes(const char *name, const char *bytes, size_t length) {
  return reported(name, setRexxVar(name, bytes, length));
}

uint32_t setVarText(const char *name, const char *text) {
  return setVarBytes(name, text, text == nullptr ? 0 : std::strlen(text));
}

uint32_t setVarLong(const char *name, int32_t value) {
  char text[16];
  // The longest result, "-2147483648", takes 11 characters and a NUL, so it fits the 16 bytes and
  // length is the true text length.
  const int length = std::snprintf(text, sizeof text, "%d", value);
  return setVarBytes(name, text, static_cast<size_t>(length));
}

uint32_t setVarULong(const char *name, uint32_t value) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%u", value);
  return setVarBytes(name, text, static_cast<size_t>(length));
}

uint32_t setVarDouble(const char *name, double value) {
  char text[kFormatDoubleBufferSize];
  formatDouble(text, value);
  return setVarBytes(name, text, std::strlen(text));
}

uint32_t setVarRendered(const char *name, int32_t value, const RenderConversion &render) {
  std::string text;
  // Stays -1 when render is empty, so a missing conversion fails with 0xFFFFFFFF instead of
  // setting an empty value.
  int status = -1;
  try {
    if (render) status = render(value, &text);
  } catch (const std::bad_alloc &) {
    status = -1;
  }
  if (status != 0) return reported(name, static_cast<uint32_t>(status));
  return setVarBytes(name, text.data(), text.size());
}

uint32_t setVarBytes(const RXSTRING &name, const char *bytes, size_t length) {
  // The temporary string lives until the end of the full expression, so the pointer stays valid
  // throughout the call. The same holds for the overloads below.
  return setVarBytes(nameOf(name).c_str(), bytes, length);
}

uint32_t setVarText(const RXSTRING &name, const char *text) { return setVarText(nameOf(name).c_str(), text); }

uint32_t setVarLong(const RXSTRING &name, int32_t value) { return setVarLong(nameOf(name).c_str(), value); }

uint32_t setVarULong(const RXSTRING &name, uint32_t value) { return setVarULong(nameOf(name).c_str(), value); }

uint32_t setVarDouble(const RXSTRING &name, double value) { return setVarDouble(nameOf(name).c_str(), value); }

uint32_t setVarRendered(const RXSTRING &name, int32_t value, const RenderConversion &render) {
  return setVarRendered(nameOf(name).c_str(), value, render);
}

uint32_t setArgNamedVar(RXSTRING &nameArgument, const char *value, size_t length) {
  trimBlanks(nameArgument);
  // Needed because trimming leaves a null pointer alone. An argument of blanks only keeps its
  // pointer with length 0 and is refused by setRexxVar with the same status.
  if (nameArgument.strptr == nullptr) return kBadVariableName;
  return setRexxVar(nameArgument.strptr, nameArgument.strlength, value, length);
}

}  // namespace talvorin
