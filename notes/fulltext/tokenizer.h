// The FTS5 tokenizer "talvorin" of the full-text index: words as FTS5's
// unicode61 tokenizer finds and folds them, each also under the name of the
// item it came from (so field queries are plain FTS5 terms), on a
// case-sensitive index also in its own letter case, stop words left out.
// Text and query strings carry the markers below; this file knows nothing of
// notes or of the query language.
#pragma once

#include <sqlite3.h>

#include <set>
#include <string>
#include <string_view>

namespace notesrt::fulltext {

// Markers inside the text given to the index, and inside the strings the
// query translation hands to FTS5. The query parser never lets them through
// from a query (bytes below 0x20 separate words there).
inline constexpr char kFieldMark = '\x1E';  // kFieldMark name kFieldEnd: the words after it are of that item
inline constexpr char kFieldEnd = '\x1F';   // also joins item name and word in a field term
inline constexpr char kExactMark = '\x1D';  // begins a term in its own letter case
inline constexpr char kRawMark = '\x1C';    // query only: the rest is one term exactly as the index keeps it

// Registers the tokenizer on the connection (once; later calls only replace
// the stop words): words of stopWords (folded to lower case) are then left
// out of documents and queries of every index on that connection. Returns an
// SQLite result code.
int registerTokenizer(sqlite3 *db, const std::set<std::string> &stopWords);

// The word list of a stop-word file's text: one word a line, blanks around
// it dropped, '#' to the end of the line a comment, folded to lower case.
std::set<std::string> parseStopWords(std::string_view text);

// The FTS5 string literal of term ("..." with inner quotes doubled).
std::string quoteTerm(std::string_view term);

}  // namespace notesrt::fulltext
