// StoredNoteContext: a stored note's items and header as the formula
// evaluator asks for them, and the database facts gathered once per search.
// Item values are converted on demand, so a formula that reads two items of
// a note with fifty pays for two.
#include "notes/search/note_context.h"

#include "notes/api/identity.h"
#include "notes/search/item_values.h"

namespace notesrt::search {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

DatabaseFacts factsOf(store::DatabaseFile &file, const std::string &canonical) {
  DatabaseFacts facts;
  const std::string info = file.header().info;
  facts.title = info.substr(0, info.find('\n'));
  const std::size_t bang = canonical.find("!!");
  if (bang == std::string::npos) {
    facts.path = canonical;
  } else {
    facts.server = canonical.substr(0, bang);
    facts.path = canonical.substr(bang + 2);
  }
  char user[MAXUSERNAME + 1] = "";
  if (SECKFMUserInfo(KFM_ui_GetUserInfo, user, nullptr) == NOERROR) facts.user = user;
  return facts;
}

bool StoredNoteContext::item(std::string_view name, formula::Value &value) const {
  for (const store::StoredItem &item : note_.items) {
    if (!sameName(item.name, name)) continue;
    value = valueOfItem(item.type(), item.value());
    return true;
  }
  return false;
}

bool StoredNoteContext::isResponse() const {
  for (const store::StoredItem &item : note_.items)
    if (sameName(item.name, "$REF")) return true;
  return false;
}

}  // namespace notesrt::search
