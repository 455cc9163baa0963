// Distinguished names: taking a name apart into components, labelling them by
// place, and writing the two forms; plus the C API of names.h over it. The
// rules are the ones names.h states; the Soundex code is soundex.cpp's.
#include "notes/names/distinguished_name.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "notes/api/names.h"
#include "notes/api/status.h"
#include "notes/core/text.h"

namespace notesrt {

namespace {

// Labels a component may carry; any other "X=" is part of the value.
constexpr const char *kKnownLabels[] = {"A", "C", "CN", "G", "I", "O", "OU", "P", "Q", "S"};
// Labels the abbreviated form leaves off.
constexpr const char *kDroppedLabels[] = {"C", "CN", "O", "OU"};

// The comparison is exact, so a label has to be in upper case already; nameComponents passes its
// labels through upper() first.
bool inTable(const std::string &label, const char *const *begin, const char *const *end) {
  return std::any_of(begin, end, [&](const char *entry) { return label == entry; });
}
bool isKnownLabel(const std::string &label) {
  return inTable(label, std::begin(kKnownLabels), std::end(kKnownLabels));
}
bool isDroppedLabel(const std::string &label) {
  return inTable(label, std::begin(kDroppedLabels), std::end(kDroppedLabels));
}
// Tells whether a name starts directly with its organization path. The empty label of a flat name
// or "*" gives false, as do "CN" or "G", and callers then take the first component as the common
// name.
bool isOrganizationLabel(const std::string &label) { return label == "OU" || label == "O" || label == "C"; }

// Changes ASCII letters alone, whatever the locale. Bytes of multi-byte characters stay as they
// are, so "é" and "É" still differ in equalNoCase and sameName.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool equalNoCase(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

// The flag separates a label written in the name from one still to be given by place: the second
// pass of nameComponents leaves the former untouched and fills in the latter.
struct ParsedPart {
  NameComponent component;
  bool labelled = false;
};

// The organization path: the components after the common name, or all of them
// when the name has no common name. A flat name has none.
std::vector<NameComponent> organizationPath(const std::vector<NameComponent> &components) {
  if (components.empty()) return {};
  const std::string &first = components.front().label;
  if (isOrganizationLabel(first)) return components;
  // For "CN=John Smith/O=Acme" this leaves "O=Acme"; for a flat name begin() + 1 is already end(),
  // which gives the empty path.
  return std::vector<NameComponent>(components.begin() + 1, components.end());
}

// Labels can be compared exactly because nameComponents yields them in upper case; values are
// compared without regard to ASCII case. Two empty paths count as equal.
bool samePath(const std::vector<NameComponent> &a, const std::vector<NameComponent> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].label != b[i].label || !equalNoCase(a[i].value, b[i].value)) return false;
  return true;
}

std::string joined(const std::vector<NameComponent> &components, bool abbreviated) {
  std::string out;
  // The leading slash marks a name without a common name, so that nameComponents can read the
  // abbreviated text back: "O=Acme" becomes "/Acme", whereas plain "Acme" would be taken for a
  // flat name.
  if (abbreviated && !components.empty() && isOrganizationLabel(components.front().label)) out = "/";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i != 0) out += '/';
    const NameComponent &c = components[i];
    // Labels outside the dropped ones stay even in the abbreviated form, since their place alone
    // could not restore them.
    if (!c.label.empty() && !(abbreviated && isDroppedLabel(c.label))) out += c.label + "=";
    out += c.value;
  }
  return out;
}

}  // namespace

// Works in two passes. The first splits at the slashes and records explicit labels; the second
// gives the rest their labels, which depend on how many components remain and so cannot be decided
// while splitting.
std::vector<NameComponent> nameComponents(std::string_view name) {
  const std::string_view whole = trimBlanks(name);
  // Noted before the split, because the empty piece in front of the slash is dropped there and the
  // information would be lost.
  const bool noCommonName = !whole.empty() && whole.front() == '/';
  std::vector<ParsedPart> parts;
  size_t start = 0;
  // With start equal to the size, substr still yields a valid empty piece, which is dropped; the
  // next step moves start past the end. An empty name goes through the loop once.
  while (start <= whole.size()) {
    size_t slash = whole.find('/', start);
    if (slash == std::string_view::npos) slash = whole.size();
    const std::string_view piece = trimBlanks(whole.substr(start, slash - start));
    start = slash + 1;
    if (piece.empty()) continue;
    ParsedPart part;
    const size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      const std::string label = upper(trimBlanks(piece.substr(0, equals)));
      // With an unknown label the whole piece stays the value: "x=1/Acme" gives the common name
      // "x=1".
      if (isKnownLabel(label)) {
        part.component.label = label;
        part.component.value = std::string(trimBlanks(piece.substr(equals + 1)));
        part.labelled = true;
        // A label with nothing behind it, such as "OU=", is dropped like an empty piece and does
        // not count towards the places.
        if (part.component.value.empty()) continue;
      }
    }
    if (!part.labelled) part.component.value = std::string(piece);
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return {};

  // Labels by place for the components that carry none.
  const bool flat = parts.size() == 1 && !parts[0].labelled && !noCommonName;
  size_t firstOrganization = 0;
  if (!noCommonName) {
    firstOrganization = 1;
    // A lone unlabelled component and the wildcard "*" keep the empty label; canonicalName relies
    // on it to recognize a flat name.
    if (!parts[0].labelled) parts[0].component.label = (flat || parts[0].component.value == "*") ? "" : "CN";
    else if (isOrganizationLabel(parts[0].component.label)) firstOrganization = 0;
  }
  const size_t count = parts.size();
  const size_t organizationParts = count - std::min(firstOrganization, count);
  // A country needs an organization before it. In "John/Sales/Acme/US" three parts follow the
  // common name and the last has two bytes, giving OU, O and C; in "John/US" one part follows, so
  // "US" is the O.
  const bool lastIsCountry =
      organizationParts >= 2 && !parts.back().labelled && parts.back().component.value.size() == 2;
  for (size_t i = firstOrganization; i < count; ++i) {
    if (parts[i].labelled) continue;
    std::string &label = parts[i].component.label;
    if (i == count - 1) label = lastIsCountry ? "C" : "O";
    else if (lastIsCountry && i == count - 2) label = "O";
    else label = "OU";
  }
  std::vector<NameComponent> components;
  components.reserve(count);
  for (ParsedPart &part : parts) components.push_back(std::move(part.component));
  return components;
}

// Only a flat name takes on the template's path: "John" under "CN=Admin/O=Acme" becomes
// "CN=John/O=Acme". With a flat or empty template the path is empty and the name stays flat.
std::string canonicalName(std::string_view name, std::string_view templateName) {
  std::vector<NameComponent> components = nameComponents(name);
  if (components.size() == 1 && components[0].label.empty() && components[0].value != "*") {
    const std::vector<NameComponent> path = organizationPath(nameComponents(templateName));
    const bool hierarchicalTemplate = !path.empty() && !path.front().label.empty();
    if (hierarchicalTemplate) {
      components[0].label = "CN";
      components.insert(components.end(), path.begin(), path.end());
    }
  }
  return joined(components, false);
}

// Under the template "CN=Admin/O=Acme", "John/Acme" shortens to "John", while "John/Sales/Acme"
// has a longer path and stays whole. A name without a common name is not shortened this way, as
// nothing would remain.
std::string abbreviatedName(std::string_view name, std::string_view templateName) {
  const std::vector<NameComponent> components = nameComponents(name);
  if (!templateName.empty() && components.size() >= 2 && !isOrganizationLabel(components.front().label)) {
    const std::vector<NameComponent> path = organizationPath(components);
    if (samePath(path, organizationPath(nameComponents(templateName)))) return components.front().value;
  }
  return joined(components, true);
}

// Both sides are made canonical without a template, so "John Smith/Acme" matches "cn=john
// smith/o=ACME", but a flat "John Smith" does not.
bool sameName(std::string_view a, std::string_view b) { return equalNoCase(canonicalName(a), canonicalName(b)); }

std::string commonName(std::string_view name) {
  const std::vector<NameComponent> components = nameComponents(name);
  if (components.empty() || isOrganizationLabel(components.front().label)) return {};
  return components.front().value;
}

}  // namespace notesrt

namespace {

// outSize counts the terminating NUL, so ten bytes of text need a size of at least 11. The callers
// ensure a non-null outName and a nonzero outSize, without which the empty string could not be
// written on failure.
STATUS copyName(const std::string &text, char *outName, WORD outSize, WORD *outLength) {
  if (outLength != nullptr) *outLength = 0;
  if (text.size() >= outSize) {
    outName[0] = '\0';
    return ERR_NAME_TOO_LONG;
  }
  std::memcpy(outName, text.c_str(), text.size() + 1);
  if (outLength != nullptr) *outLength = static_cast<WORD>(text.size());
  return NOERROR;
}

}  // namespace

NOTESAPI STATUS DNAbbreviate(DWORD flags, const char *templateName, const char *inName, char *outName,
                             WORD outSize, WORD *outLength) {
  if (outName == nullptr || outSize == 0 || flags != 0) return ERR_BAD_PARAMETER;
  // Building the strings can throw, and no exception may cross into a C caller, so it becomes a
  // status here.
  try {
    return copyName(notesrt::abbreviatedName(inName ? inName : "", templateName ? templateName : ""), outName,
                    outSize, outLength);
  } catch (...) {
    outName[0] = '\0';
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS DNCanonicalize(DWORD flags, const char *templateName, const char *inName, char *outName,
                               WORD outSize, WORD *outLength) {
  if (outName == nullptr || outSize == 0 || flags != 0) return ERR_BAD_PARAMETER;
  try {
    return copyName(notesrt::canonicalName(inName ? inName : "", templateName ? templateName : ""), outName,
                    outSize, outLength);
  } catch (...) {
    outName[0] = '\0';
    return ERR_MEMORY;
  }
}

// A null name counts as the empty name, so two nulls are equal. There is no status to return, and
// running out of memory therefore reads as "not equal".
NOTESAPI BOOL DNEqual(const char *name1, const char *name2) {
  try {
    return notesrt::sameName(name1 ? name1 : "", name2 ? name2 : "") ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
