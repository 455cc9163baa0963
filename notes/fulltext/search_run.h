// FTSearch's work on one open database: parse the query, plan it, run the
// plan on the file's connection in one read snapshot, drop what the caller
// may not read or did not ask for, score, order and cut the hits. The C API's
// handles and results buffer are fulltext_calls.cpp's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/acl/access.h"
#include "notes/api/fulltext.h"
#include "notes/store/database_file.h"

namespace notesrt::fulltext {

struct Hit {
  NOTEID id = 0;
  BYTE score = 0;
};

struct SearchRequest {
  std::string_view query;
  DWORD options = 0;
  WORD limit = 0;                          // 0: every hit
  const std::vector<NOTEID> *only = nullptr;  // sorted; null: no restriction
  const acl::Access *access = nullptr;     // the handle's access; null for a local path
};

struct SearchFailure {
  STATUS status;
  std::string text;  // names the position in the query
};

// The hits in the order asked. Throws SearchFailure for the query,
// StoreError for the file (ERR_FT_NOT_INDEXED when there is no index).
std::vector<Hit> runSearch(store::DatabaseFile &file, const SearchRequest &request);

// Relevance scores of ranks (FTS5 bm25: lower is better; nullopt: none):
// 255 for the best, 1 at least for any ranked hit, never lower for a
// better rank; 0 for an unranked one.
std::vector<BYTE> scoresOf(const std::vector<std::optional<double>> &ranks);

}  // namespace notesrt::fulltext
