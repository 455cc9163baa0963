// An EvalContext over a note held in memory: items by name, the note's
// identity and times, database and user, a fixed clock, and a record of the
// FIELD assignments a formula made. For tests, and as the example a storage
// layer's context follows; it reads no database.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notes/formula/evaluate.h"

namespace notesrt::formula {

class MemoryContext : public EvalContext {
 public:
  // Sets (or replaces, without regard to case) an item.
  MemoryContext &set(std::string name, Value value);

  bool item(std::string_view name, Value &value) const override;
  DWORD noteId() const override { return noteId_; }
  UniversalNoteId universalId() const override { return universalId_; }
  TIMEDATE created() const override { return created_; }
  TIMEDATE modified() const override { return modified_; }
  bool isResponse() const override { return response_; }
  std::string databaseTitle() const override { return databaseTitle_; }
  std::string databasePath() const override { return databasePath_; }
  std::string databaseServer() const override { return databaseServer_; }
  std::string userName() const override { return userName_; }
  TIMEDATE now() const override { return now_; }
  void assignField(std::string_view name, const Value &value) override;

  // Assignments made by FIELD, in order (a field assigned twice appears twice).
  const std::vector<std::pair<std::string, Value>> &assignments() const { return assignments_; }

  DWORD noteId_ = 0;
  UniversalNoteId universalId_{};
  TIMEDATE created_{};
  TIMEDATE modified_{};
  bool response_ = false;
  std::string databaseTitle_;
  std::string databasePath_;
  std::string databaseServer_;
  std::string userName_;
  TIMEDATE now_{};

 private:
  std::vector<std::pair<std::string, Value>> items_;
  std::vector<std::pair<std::string, Value>> assignments_;
};

}  // namespace notesrt::formula
