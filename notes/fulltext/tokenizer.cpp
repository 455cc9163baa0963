// The "talvorin" tokenizer: FTS5's own unicode61 tokenizer finds and folds
// the words; this layer adds the item-name and letter-case forms as colocated
// tokens (same position, so phrases hold inside a field too) and drops stop
// words. One registration per connection holds the stop words all its index
// tables share.
#include "notes/fulltext/tokenizer.h"

#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace notesrt::fulltext {

namespace {

// What the tokenizers of one connection share: the wrapped unicode61 methods and the stop words.
// Instances point here and read stopWords for each word, so replacing the set takes effect without
// recreating any index table.
struct Registration {
  fts5_tokenizer unicode{};
  void *unicodeContext = nullptr;
  std::set<std::string> stopWords;
};

// Both live until the process ends and are never destroyed: connections that
// are still open when a process exits without closing them are closed by
// destructors that may run after this file's, and their tokenizers'
// destroy callbacks still reach the registry.
std::mutex &registryMutex() {
  static auto *mutex = new std::mutex;
  return *mutex;
}
// Finds a connection's registration by its handle. The map does not own the entries;
// destroyRegistration both removes and frees them.
std::map<sqlite3 *, Registration *> &registry() {
  static auto *connections = new std::map<sqlite3 *, Registration *>;
  return *connections;
}

// One tokenizer as FTS5 creates it for a table. It borrows the registration, which must outlive
// it, and owns the inner unicode61 tokenizer.
struct Instance {
  Registration *registration = nullptr;
  Fts5Tokenizer *unicode = nullptr;
  bool caseSensitive = false;
};

// FTS5 hands out its API by writing through a pointer bound to this SELECT while it is stepped.
// The result stays null if the function does not exist or leaves the pointer unset.
fts5_api *fts5Of(sqlite3 *db) {
  fts5_api *api = nullptr;
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) return nullptr;
  sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  return api;
}

int create(void *context, const char **arguments, int count, Fts5Tokenizer **out) {
  auto *registration = static_cast<Registration *>(context);
  auto instance = std::make_unique<Instance>();
  instance->registration = registration;
  // "case" is the only argument accepted; anything else makes creating the tokenizer fail.
  for (int i = 0; i < count; ++i)
    if (std::string_view(arguments[i]) == "case") instance->caseSensitive = true;
    else return SQLITE_ERROR;
  const char *unicodeArguments[] = {"remove_diacritics", "1"};
  // On failure the unique_ptr frees the instance. On success it is released to FTS5, which gives
  // it back through destroy.
  const int rc = registration->unicode.xCreate(registration->unicodeContext, unicodeArguments, 2, &instance->unicode);
  if (rc != SQLITE_OK) return rc;
  *out = reinterpret_cast<Fts5Tokenizer *>(instance.release());
  return SQLITE_OK;
}

void destroy(Fts5Tokenizer *tokenizer) {
  auto *instance = reinterpret_cast<Instance *>(tokenizer);
  // The inner tokenizer goes first, because its delete method is reached through the instance.
  if (instance->unicode) instance->registration->unicode.xDelete(instance->unicode);
  delete instance;
}

using TokenCallback = int (*)(void *, int, const char *, int, int, int);

// One segment of text (words of one item, or one query string) in the making.
struct Segment {
  const Instance *instance;
  bool query;
  bool exact;          // query: the words in their own case
  std::string field;   // "" when the words belong to no item
  // unicode61 reports word offsets relative to the piece it was given; base and offset turn them
  // into the original bytes and into positions in the whole text.
  const char *base;    // the segment's first byte
  int offset;          // of base within the whole text
  void *context;
  TokenCallback emit;
  // Reused for each composed token, so not every word needs a new buffer.
  std::string scratch;
};

// unicode61 calls this once for each word it finds. A document word is emitted in every form the
// index keeps, a query word in exactly the one form asked for. Any nonzero code from FTS5 is
// passed back and ends the run.
int onWord(void *context, int /*flags*/, const char *token, int length, int start, int end) {
  auto &segment = *static_cast<Segment *>(context);
  const std::string_view folded(token, static_cast<size_t>(length));
  // The comparison uses the folded word. A dropped word takes up no position, so its neighbours
  // close up in documents and queries alike, and a phrase containing a stop word still matches.
  if (!segment.instance->registration->stopWords.empty() &&
      segment.instance->registration->stopWords.count(std::string(folded)))
    return SQLITE_OK;
  const std::string_view original(segment.base + start, static_cast<size_t>(end - start));
  // If a one-item text starts with a field mark, "subject" and a field end, the words begin at
  // byte 9, so a six-letter first word reported as 0 to 6 becomes 9 to 15.
  const int from = segment.offset + start, to = segment.offset + end;
  std::string &s = segment.scratch;
  auto send = [&](int flags, std::string_view text) {
    return segment.emit(segment.context, flags, text.data(), static_cast<int>(text.size()), from, to);
  };
  if (segment.query) {
    s.clear();
    // The order of item name, kFieldEnd, kExactMark and word must be the same as in the document
    // branch below, or field and exact queries would find nothing.
    if (!segment.field.empty()) (s += segment.field) += kFieldEnd;
    if (segment.exact) (s += kExactMark) += original;
    else s += folded;
    return send(0, s);
  }
  // The plain form must go first, since it alone advances the position; the others are colocated
  // with it. On a case-sensitive index "Budget" in an item gives four tokens: the folded word, the
  // same under the item name, and both again in the original case.
  if (int rc = send(0, folded)) return rc;
  if (!segment.field.empty()) {
    s.assign(segment.field).append(1, kFieldEnd).append(folded);
    if (int rc = send(FTS5_TOKEN_COLOCATED, s)) return rc;
  }
  if (segment.instance->caseSensitive) {
    s.assign(1, kExactMark).append(original);
    if (int rc = send(FTS5_TOKEN_COLOCATED, s)) return rc;
    if (!segment.field.empty()) {
      s.assign(segment.field).append(1, kFieldEnd).append(1, kExactMark).append(original);
      if (int rc = send(FTS5_TOKEN_COLOCATED, s)) return rc;
    }
  }
  return SQLITE_OK;
}

int tokenize(Fts5Tokenizer *tokenizer, void *context, int flags, const char *text, int length,
             TokenCallback emit) {
  const auto *instance = reinterpret_cast<const Instance *>(tokenizer);
  Segment segment{instance, (flags & FTS5_TOKENIZE_QUERY) != 0, false, {}, text, 0, context, emit, {}};
  const std::string_view all(text, static_cast<size_t>(length));
  size_t at = 0;
  // Walks the text from one field mark to the next. The current item name stays in force until
  // another mark replaces it, and an empty name means the words belong to no item.
  while (at <= all.size()) {
    if (at < all.size() && all[at] == kFieldMark) {
      // In a document, a position no query term can match keeps a phrase
      // from running on from one item into the next.
      if (!segment.query && at > 0) {
        static const char kGap[] = {kFieldEnd};
        if (int rc = emit(context, 0, kGap, 1, static_cast<int>(at), static_cast<int>(at))) return rc;
      }
      // A name without its end marker takes the rest of the text, leaving no words to index.
      const size_t end = all.find(kFieldEnd, at + 1);
      const size_t stop = end == std::string_view::npos ? all.size() : end;
      segment.field.assign(all.substr(at + 1, stop - at - 1));
      at = stop == all.size() ? stop : stop + 1;
      continue;
    }
    // The byte at this position is not a field mark, so the piece is either at the end of the text
    // or at least one byte long, and the loop advances.
    size_t next = all.find(kFieldMark, at);
    if (next == std::string_view::npos) next = all.size();
    std::string_view piece = all.substr(at, next - at);
    segment.exact = false;
    if (segment.query && !piece.empty() && piece[0] == kRawMark) {
      // A raw term bypasses folding, stop words and the current field, so it must already contain
      // any item name and exact mark that the indexed token has.
      const std::string_view raw = piece.substr(1);
      if (!raw.empty()) {
        const int from = static_cast<int>(at + 1);
        if (int rc = emit(context, 0, raw.data(), static_cast<int>(raw.size()), from,
                          from + static_cast<int>(raw.size())))
          return rc;
      }
    } else {
      if (segment.query && !piece.empty() && piece[0] == kExactMark) {
        segment.exact = true;
        piece.remove_prefix(1);
        // Moves along with the removed prefix, so that base and offset below point at the first
        // byte after the mark.
        ++at;
      }
      if (!piece.empty()) {
        segment.base = text + at;
        segment.offset = static_cast<int>(at);
        const int rc = instance->registration->unicode.xTokenize(instance->unicode, &segment, flags, piece.data(),
                                                                 static_cast<int>(piece.size()), onWord);
        if (rc != SQLITE_OK) return rc;
      }
    }
    if (next == all.size()) break;
    at = next;
  }
  return SQLITE_OK;
}

// The context carries no connection handle, so the entry is found by value. It must go, or a later
// connection at the same address would be taken for one already registered.
void destroyRegistration(void *context) {
  auto *registration = static_cast<Registration *>(context);
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (auto it = registry().begin(); it != registry().end(); ++it)
      if (it->second == registration) {
        registry().erase(it);
        break;
      }
  }
  delete registration;
}

}  // namespace

int registerTokenizer(sqlite3 *db, const std::set<std::string> &stopWords) {
  {
    // A connection already known only gets new stop words. Text indexed earlier keeps the tokens
    // it was stored with; the new set applies to whatever is tokenized from now on.
    std::lock_guard<std::mutex> lock(registryMutex());
    auto found = registry().find(db);
    if (found != registry().end()) {
      found->second->stopWords = stopWords;
      return SQLITE_OK;
    }
  }
  fts5_api *api = fts5Of(db);
  if (api == nullptr) return SQLITE_ERROR;
  auto registration = std::make_unique<Registration>();
  registration->stopWords = stopWords;
  if (int rc = api->xFindTokenizer(api, "unicode61", &registration->unicodeContext, &registration->unicode))
    return rc;
  fts5_tokenizer methods{create, destroy, tokenize};
  // release() below empties the unique_ptr, so this pointer is needed to undo the registration if
  // FTS5 refuses it.
  Registration *kept = registration.get();
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[db] = kept;
  }
  const int rc = api->xCreateTokenizer(api, "talvorin", registration.release(), &methods, destroyRegistration);
  if (rc != SQLITE_OK) destroyRegistration(kept);
  return rc;
}

std::set<std::string> parseStopWords(std::string_view text) {
  std::set<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Advancing before the checks lets the continue below skip blank and comment lines without
    // looping on them.
    at = end + 1;
    // The comment is cut before trimming, so "The  # article" ends up as "the" and a line holding
    // only a comment becomes empty.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    if (line.empty()) continue;
    std::string word(line);
    for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    words.insert(std::move(word));
  }
  return words;
}

// Turns say "hi" into "say ""hi""", so FTS5 reads quotes and operators inside the term as plain
// text.
std::string quoteTerm(std::string_view term) {
  std::string out = "\"";
  for (char c : term) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace notesrt::fulltext
