// The EvalContext of a note read from a database file: its items (converted
// to formula values only when a formula asks for them), its identity and
// times, and the facts of its database that @DbTitle, @DbName and @UserName
// report. Searches and view indexes evaluate their formulas through it; it
// reads nothing from the file itself.
#pragma once

#include <string>
#include <string_view>

#include "notes/formula/evaluate.h"
#include "notes/store/database_file.h"

namespace notesrt::search {

// What every note of one database shares, gathered once per search or index
// update.
struct DatabaseFacts {
  std::string title;   // the information buffer's first field
  std::string path;    // the file part of the canonical path
  std::string server;  // the server part ("" for a local path)
  std::string user;    // the canonical name of the ID the runtime runs under
};

// The facts of the database open as `file`, opened by the canonical path
// `canonical` (which may begin with "SERVER!!"). Throws StoreError.
DatabaseFacts factsOf(store::DatabaseFile &file, const std::string &canonical);

// A context over one stored note. The note and facts must outlive it.
// Items are found by name without regard to ASCII letter case; of several
// items of one name the first counts. A response is a note with a $REF item.
class StoredNoteContext : public formula::EvalContext {
 public:
  StoredNoteContext(const store::NoteRecord &note, const DatabaseFacts &facts) : note_(note), facts_(facts) {}

  bool item(std::string_view name, formula::Value &value) const override;
  DWORD noteId() const override { return note_.id; }
  formula::UniversalNoteId universalId() const override { return {note_.oid.File, note_.oid.Note}; }
  TIMEDATE created() const override { return note_.oid.Note; }
  TIMEDATE modified() const override { return note_.modified; }
  bool isResponse() const override;
  std::string databaseTitle() const override { return facts_.title; }
  std::string databasePath() const override { return facts_.path; }
  std::string databaseServer() const override { return facts_.server; }
  std::string userName() const override { return facts_.user; }

 private:
  const store::NoteRecord &note_;
  const DatabaseFacts &facts_;
};

}  // namespace notesrt::search
