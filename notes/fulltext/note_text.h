// What of a document the full-text index holds: the text of its text,
// text-list, number, time and name items and of the text records of its rich
// text, each under its item's name; the text of attached .txt files; the
// values of number and time items for [field] comparisons; and, for an index
// with breaks, the document cut into sentences numbered by paragraph. Reads
// nothing itself: attachments come through the reader the caller gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notes/store/database_file.h"

namespace notesrt::fulltext {

struct IndexedValue {
  std::string field;  // folded to lower case
  bool isNumber = true;
  double number = 0;
  int64_t day = 0;  // Julian day number of a time, in the time's own zone
};

struct Sentence {
  std::string text;
  int64_t paragraph = 0;
};

struct IndexedNote {
  NOTEID id = 0;
  std::string body;  // the text the index's tokenizer reads (field markers included)
  std::vector<IndexedValue> values;
  std::vector<Sentence> sentences;  // only when asked for
  uint64_t bytes = 0;               // bytes of text indexed
};

// The contents of an attached file's object (at most limit bytes, expanded
// when compressed); throws StoreError.
using AttachmentReader = std::function<std::string(DWORD objectId, WORD compression, DWORD size)>;

// Bytes of one attached text file that are indexed, at most.
inline constexpr DWORD kMaxAttachmentBytes = 8u * 1024u * 1024u;

IndexedNote indexedNoteOf(const store::NoteRecord &note, bool withBreaks, const AttachmentReader &readAttachment);

// The Julian day of a TIMEDATE in the zone it carries.
int64_t localDayOf(const TIMEDATE &timeDate);

}  // namespace notesrt::fulltext
