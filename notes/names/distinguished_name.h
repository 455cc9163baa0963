// Distinguished names inside the runtime: a name taken apart into labelled
// components, and put together again in canonical or abbreviated form. The C
// API of notes/api/names.h is a thin layer over this; identities and server
// matching use it directly. Pure functions of their arguments, thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace notesrt {

struct NameComponent {
  std::string label;  // "CN", "OU", "O", "C", ... in upper case; "" for none (a flat name, "*")
  std::string value;  // without blanks around it, never empty
};

// The components of name, labelled: explicit labels kept (upper-cased), the
// others labelled by their place as DNCanonicalize documents. A flat name is
// one component without label. Empty components are dropped; "" gives none.
std::vector<NameComponent> nameComponents(std::string_view name);

// The canonical form; templateName ("" for none) gives a flat name its
// organization path. Never fails; the caller checks the length.
std::string canonicalName(std::string_view name, std::string_view templateName = {});

// The abbreviated form; under templateName ("" for none) a name that lies in
// exactly the template's organization path keeps only its common name.
std::string abbreviatedName(std::string_view name, std::string_view templateName = {});

// Whether the two are the same name (canonical forms equal without regard to case).
bool sameName(std::string_view a, std::string_view b);

// The common name of a name ("John Smith" of "CN=John Smith/O=Acme"; a flat
// name is its own common name); "" when the name has none ("O=Acme").
std::string commonName(std::string_view name);

}  // namespace notesrt
