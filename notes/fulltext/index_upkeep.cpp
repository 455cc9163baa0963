// Index upkeep. The change list and its until key come from one snapshot
// (changedSince); the documents' contents are read in pages after it, so a
// document saved meanwhile is read in its newer form here and again by the
// next run, and none is missed: the next run starts after the until key.
#include "notes/fulltext/index_upkeep.h"

#include <algorithm>

#include "notes/api/status.h"
#include "notes/db/compression.h"
#include "notes/fulltext/index_tables.h"
#include "notes/fulltext/note_text.h"
#include "notes/fulltext/statement.h"
#include "notes/fulltext/tokenizer.h"
#include "notes/store/time_keys.h"

namespace notesrt::fulltext {

namespace {

using store::Transaction;

DWORD clamped(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(value); }

// Reads an attached text file's object; one that cannot be read or expanded
// adds no text.
std::string readAttachment(store::DatabaseFile &file, DWORD objectId, WORD compression, DWORD /*size*/) {
  try {
    DWORD objectSize = 0;
    file.objectInfo(objectId, &objectSize, nullptr, nullptr);
    std::string text;
    std::optional<db::Decompressor> expander;
    if (compression != 0) expander.emplace();
    for (DWORD offset = 0; offset < objectSize && text.size() < kMaxAttachmentBytes;) {
      const std::string piece = file.readObject(objectId, offset, OBJECT_READ_ALL);
      if (piece.empty()) break;
      offset += static_cast<DWORD>(piece.size());
      if (expander) expander->feed(piece, [&](std::string_view out) { text.append(out); });
      else text += piece;
    }
    if (text.size() > kMaxAttachmentBytes) text.resize(kMaxAttachmentBytes);
    return text;
  } catch (const store::StoreError &) {
    return {};
  }
}

// The documents saved or deleted after since (RRV_DELETED on stubs), in
// NOTEID order, and the change key that list is complete up to, from one
// snapshot. Through the index of change keys, as the view indexes read it:
// ordering by NOTEID in SQL would walk every note of the file.
store::ChangedNotes changedDocuments(store::Connection &connection, int64_t since) {
  store::ChangedNotes changes;
  Transaction read(connection, Transaction::Kind::Read);
  changes.untilKey = std::max(lastChangeKey(connection), since);
  {
    store::Query query(connection,
                       "SELECT noteid, deleted FROM notes WHERE changed > ?1 AND (note_class & 1) != 0");
    query.bind(1, since);
    while (query.step())
      changes.ids.push_back(static_cast<NOTEID>(query.integer(0)) | (query.integer(1) != 0 ? RRV_DELETED : 0));
  }
  read.commit();
  std::sort(changes.ids.begin(), changes.ids.end(),
            [](NOTEID a, NOTEID b) { return (a & ~RRV_DELETED) < (b & ~RRV_DELETED); });
  return changes;
}

// The statements of one run, prepared once.
class IndexWriter {
 public:
  IndexWriter(store::Connection &connection, bool breaks)
      : connection_(connection),
        breaks_(breaks),
        deleteDoc_(connection, "DELETE FROM ft_docs WHERE rowid = ?1"),
        insertDoc_(connection, insertSql()),
        deleteValues_(connection, "DELETE FROM ft_values WHERE noteid = ?1"),
        insertValue_(connection, "INSERT INTO ft_values (noteid, field, number, day) VALUES (?1, ?2, ?3, ?4)") {
    columns_ = readFieldColumns(connection);
    if (breaks) {
      deleteBreaks_.emplace(connection, "DELETE FROM ft_breaks WHERE rowid BETWEEN ?1 AND ?2");
      insertBreak_.emplace(connection, "INSERT INTO ft_breaks (rowid, body, paragraph) VALUES (?1, ?2, ?3)");
    }
  }

  // Takes the document out of the index; whether it was there.
  bool remove(NOTEID id) {
    deleteDoc_.integer(1, id).run();
    const bool had = sqlite3_changes(connection_.raw()) > 0;
    deleteValues_.integer(1, id).run();
    if (breaks_) {
      const int64_t first = static_cast<int64_t>(id) << 16;
      deleteBreaks_->integer(1, first).integer(2, first + kSentencesPerDocument - 1).run();
    }
    return had;
  }

  void add(const IndexedNote &note) {
    // Each item's words go once into its name's column; an item whose name
    // has none goes into "more" with its name kept. Items of one column are
    // each led by a field mark, which keeps a phrase inside one item.
    for (std::string &text : texts_) text.clear();
    const std::string_view body = note.body;
    for (size_t at = body.find(kFieldMark); at != std::string_view::npos;) {
      const size_t nameEnd = body.find(kFieldEnd, at + 1);
      if (nameEnd == std::string_view::npos) break;
      const size_t next = body.find(kFieldMark, nameEnd + 1);
      const std::string name(body.substr(at + 1, nameEnd - at - 1));
      const int column = fieldColumn(connection_, columns_, name);
      std::string &text = texts_[column < 0 ? kItemColumns : static_cast<size_t>(column)];
      if (column < 0) text += body.substr(at, nameEnd + 1 - at);
      else (text += kFieldMark) += kFieldEnd;
      text += body.substr(nameEnd + 1, next == std::string_view::npos ? std::string_view::npos : next - nameEnd - 1);
      at = next;
    }
    insertDoc_.integer(1, note.id);
    for (size_t i = 0; i < texts_.size(); ++i) {
      if (texts_[i].empty()) sqlite3_bind_null(insertDoc_.raw(), static_cast<int>(i + 2));
      else insertDoc_.text(static_cast<int>(i + 2), texts_[i]);
    }
    insertDoc_.run();
    for (const IndexedValue &value : note.values) {
      insertValue_.integer(1, note.id).text(2, value.field);
      if (value.isNumber) {
        insertValue_.real(3, value.number);
        sqlite3_bind_null(insertValue_.raw(), 4);
      } else {
        sqlite3_bind_null(insertValue_.raw(), 3);
        insertValue_.integer(4, value.day);
      }
      insertValue_.run();
    }
    if (breaks_) {
      const int64_t first = static_cast<int64_t>(note.id) << 16;
      const size_t last = kSentencesPerDocument - 1;
      for (size_t i = 0; i < std::min(note.sentences.size(), last); ++i) {
        insertBreak_->integer(1, first + static_cast<int64_t>(i)).text(2, note.sentences[i].text);
        insertBreak_->integer(3, note.sentences[i].paragraph).run();
      }
      if (note.sentences.size() > last) {
        std::string rest;
        for (size_t i = last; i < note.sentences.size(); ++i) (rest += note.sentences[i].text) += '\n';
        insertBreak_->integer(1, first + static_cast<int64_t>(last)).text(2, rest);
        insertBreak_->integer(3, note.sentences[last].paragraph).run();
      }
    }
  }

 private:
  store::Connection &connection_;
  bool breaks_;
  static std::string insertSql() {
    std::string names = "rowid", values = "?1";
    for (int column = 0; column <= kItemColumns; ++column) {
      (names += ", ") += columnName(column < kItemColumns ? column : -1);
      (values += ", ?") += std::to_string(column + 2);
    }
    return "INSERT INTO ft_docs (" + names + ") VALUES (" + values + ")";
  }

  Statement deleteDoc_, insertDoc_, deleteValues_, insertValue_;
  FieldColumns columns_;
  std::vector<std::string> texts_ = std::vector<std::string>(kItemColumns + 1);
  std::optional<Statement> deleteBreaks_, insertBreak_;
};

}  // namespace

FT_INDEX_STATS updateFullTextIndex(store::DatabaseFile &file, WORD options,
                                   const std::optional<std::set<std::string>> &stopWords) {
  store::Connection &connection = file.connection();
  if (file.readOnly()) store::fail(ERR_DB_READONLY);
  std::optional<IndexState> state;
  {
    Transaction read(connection, Transaction::Kind::Read);
    state = readIndexState(connection);
    read.commit();
  }
  const WORD wanted = (options & FT_INDEX_AUTOOPTIONS) && state ? state->options : (options & kKeptOptions);
  const std::set<std::string> words = stopWords ? *stopWords : (state ? state->stopWords : std::set<std::string>());
  const bool rebuild = !state || (options & FT_INDEX_REINDEX) || wanted != state->options || words != state->stopWords;
  if (rebuild) {
    IndexState fresh;
    fresh.options = wanted;
    fresh.stopWords = words;
    Transaction write(connection, Transaction::Kind::Write);
    makeIndexTables(connection, fresh);
    write.commit();
    state = fresh;
  }
  const bool breaks = (state->options & FT_INDEX_PSW) != 0;
  const int64_t since = state->untilKey;
  FT_INDEX_STATS stats{};
  uint64_t bytes = 0;
  const store::ChangedNotes changes = changedDocuments(connection, since);

  // Deleted documents first, in batches.
  std::vector<NOTEID> gone;
  for (NOTEID id : changes.ids)
    if (id & RRV_DELETED) gone.push_back(id & ~RRV_DELETED);
  for (size_t at = 0; at < gone.size(); at += kIndexBatch) {
    Transaction write(connection, Transaction::Kind::Write);
    IndexWriter writer(connection, breaks);
    for (size_t i = at; i < std::min(gone.size(), at + kIndexBatch); ++i)
      if (writer.remove(gone[i])) ++stats.DocsDeleted;
    write.commit();
  }

  // Saved documents, a batch at a time in NOTEID order: a rebuild reads
  // every document page by page; an update reads the changed ones by NOTEID,
  // so that its work follows the change, not the size of the file.
  const AttachmentReader attachments = [&file](DWORD objectId, WORD compression, DWORD size) {
    return readAttachment(file, objectId, compression, size);
  };
  std::vector<NOTEID> saved;
  if (!rebuild)
    for (NOTEID id : changes.ids)
      if (!(id & RRV_DELETED)) saved.push_back(id);
  NOTEID after = 0;
  size_t next = 0;
  for (;;) {
    std::vector<IndexedNote> indexed;
    std::vector<NOTEID> goneSince;  // deleted after the change list was taken
    if (rebuild) {
      std::vector<store::NoteRecord> page = file.changedPage(NOTE_CLASS_DOCUMENT, since, after, kIndexBatch, nullptr);
      if (page.empty()) break;
      after = page.back().id;
      for (const store::NoteRecord &note : page) indexed.push_back(indexedNoteOf(note, breaks, attachments));
    } else {
      if (next >= saved.size()) break;
      for (const size_t end = std::min(saved.size(), next + kIndexBatch); next < end; ++next) {
        try {
          const store::NoteRecord note = file.loadNote(saved[next]);
          if (note.noteClass & NOTE_CLASS_DOCUMENT) indexed.push_back(indexedNoteOf(note, breaks, attachments));
          else goneSince.push_back(saved[next]);
        } catch (const store::StoreError &error) {
          if (error.status != ERR_NOTE_DELETED && error.status != ERR_INVALID_NOTE) throw;
          goneSince.push_back(saved[next]);
        }
      }
    }
    Transaction write(connection, Transaction::Kind::Write);
    IndexWriter writer(connection, breaks);
    for (NOTEID id : goneSince)
      if (writer.remove(id)) ++stats.DocsDeleted;
    for (const IndexedNote &note : indexed) {
      // Tables made anew in this run hold nothing to take out.
      if (!rebuild && writer.remove(note.id)) ++stats.DocsUpdated;
      else ++stats.DocsAdded;
      writer.add(note);
      bytes += note.bytes;
    }
    write.commit();
  }

  // Another process may have indexed meanwhile: the until key never goes
  // back, and an index it made anew with other options is left to it.
  Transaction write(connection, Transaction::Kind::Write);
  std::optional<IndexState> now = readIndexState(connection);
  if (now && now->options == state->options && now->stopWords == state->stopWords && now->untilKey >= since) {
    IndexState done = *now;
    done.untilKey = std::max(changes.untilKey, now->untilKey);
    done.indexedAt = store::currentTimeDate();
    done.complete = true;
    writeIndexState(connection, done);
  }
  write.commit();
  stats.BytesIndexed = clamped(bytes);
  return stats;
}

}  // namespace notesrt::fulltext
