// Key lookup in a view index: the key buffer (ITEM_TABLE of key values)
// taken apart, the stretch of the index that can hold matches found from the
// key's sort bytes, and the matching document entries picked out of it with
// the find options. Opening the index and positions are collection.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "notes/store/sqlite_raii.h"
#include "notes/views/view_design.h"
#include "notes/views/view_index.h"

namespace notesrt::views {

// One key value: an element, or nothing (a key of a type that can match no
// column value).
struct KeyValue {
  std::optional<Element> element;
};

// The key values of buffer (an ITEM_TABLE whose first word is the length of
// the whole buffer). Throws StoreError(ERR_BAD_KEY) when the lengths do not
// add up, a value is shorter than its type's form, or there is no value.
std::vector<KeyValue> parseKeyBuffer(const void *buffer);

struct KeyMatches {
  std::optional<EntryRow> first;
  uint32_t count = 0;
  // Asked for (keepUpTo > 0): the first match and every document entry the
  // scan met after it, in collection order; empty when they were more than
  // keepUpTo.
  std::vector<EntryRow> following;
};

// The document entries of design's index that match keys (one per sorted
// column from the left; ERR_BAD_KEY when there are more keys than sorted
// columns) under findFlags (FIND_ of view.h), read by one statement.
KeyMatches findByKey(store::Connection &connection, const ViewDesign &design, const std::vector<KeyValue> &keys,
                     WORD findFlags, size_t keepUpTo = 0);

}  // namespace notesrt::views
