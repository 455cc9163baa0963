// The text of a document as the index reads it. Every item becomes one
// segment "<field mark>name<field end>text", items and rich-text paragraphs
// separated by blank lines, so that the tokenizer knows each word's item and
// the break table each sentence's paragraph.
#include "notes/fulltext/note_text.h"

#include <cctype>
#include <cstdio>

#include "notes/api/timedate.h"
#include "notes/fulltext/query_parser.h"
#include "notes/fulltext/tokenizer.h"
#include "notes/search/item_values.h"
#include "notes/store/time_keys.h"

namespace notesrt::fulltext {

namespace {

// richText compares the kind it works out with these: the first is a whole signature word, the
// second a low byte left once the length in the high byte is taken off.
constexpr WORD kSigText = 0xFF85;
constexpr WORD kSigParagraph = 0x81;

// Names differing only in case fold to one field: "Subject" and "SUBJECT" share a column. The
// unsigned cast is needed because tolower is undefined for negative values other than EOF.
std::string fieldNameOf(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    out += static_cast<char>(std::tolower(byte));
  }
  return out;
}

// The plain text of one rich-text item: its text records, a blank line for
// each paragraph record. A record that does not fit ends the walk.
std::string richText(std::string_view stream) {
  std::string out;
  size_t at = 0;
  while (at + 2 <= stream.size()) {
    const WORD first = store::wordAt(stream, at);
    size_t header = 2, length = 0;
    WORD kind = first;
    // The first word picks the header form. Below 0x0100 a 32-bit length follows, from 0xFF00 up a
    // 16-bit one, and otherwise the high byte is the length itself: 0x0281 is kind 0x81 with
    // length 2.
    if (first < 0x0100) {
      header = 6;
      if (at + 6 > stream.size()) break;
      length = store::dwordAt(stream, at + 2);
    } else if (first >= 0xFF00) {
      header = 4;
      if (at + 4 > stream.size()) break;
      length = store::wordAt(stream, at + 2);
    } else {
      kind = first & 0xFF;
      length = first >> 8;
    }
    // The length counts the header, so requiring at least the header's size also rules out zero,
    // which would keep the loop in place. Comparing with the bytes left avoids an overflowing sum.
    // Text gathered before the break is kept.
    if (length < header || length > stream.size() - at) break;
    // A text record's characters start 8 bytes in, after the header and four more bytes. Zero
    // bytes become line ends, which cutSentences treats as sentence ends.
    if (kind == kSigText && length >= 8) {
      for (char c : stream.substr(at + 8, length - 8)) out += c == '\0' ? '\n' : c;
    } else if (kind == kSigParagraph && !out.empty()) {
      out += "\n\n";
    }
    // Records start at even offsets: one of length 11 moves on by 12. If that passes the end, the
    // loop condition stops the walk.
    at += length + (length & 1);
  }
  return out;
}

// Day 2451545 gives a = 2483589, b = 67, c = 36465, d = 99, e = 306 and m = 10, hence 2000-01-01.
std::string dateText(int64_t julianDay) {
  // Civil date of a Julian day number (proleptic Gregorian).
  int64_t a = julianDay + 32044;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  // Months count from March here (m = 0), which puts the leap day at the end of the year; January
  // and February are m = 10 and 11, and the lines below move them into the next year.
  const int64_t m = (5 * e + 2) / 153;
  const int64_t day = e - (153 * m + 2) / 5 + 1;
  const int64_t month = m + 3 - 12 * (m / 10);
  const int64_t year = 100 * b + d - 4800 + m / 10;
  char text[80];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day));
  return text;
}

// Sentences of one item's text: a sentence ends at '.', '!' or '?' before a
// blank or the end, and at a line end; a blank line also ends the paragraph.
void cutSentences(std::string_view text, int64_t &paragraph, std::vector<Sentence> &out) {
  std::string current;
  auto finish = [&]() {
    // Pieces of white space alone are dropped, so runs of line ends add no empty sentences.
    bool blank = true;
    for (char c : current)
      if (!std::isspace(static_cast<unsigned char>(c))) blank = false;
    if (!blank) out.push_back({current, paragraph});
    current.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      finish();
      // A run of line ends counts once: "a\n\n\nb" raises the paragraph by one.
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++paragraph;
        while (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      }
      continue;
    }
    current += c;
    // The blank after the mark is what keeps "3.14" whole, while "e.g. this" is cut after "e.g.".
    if ((c == '.' || c == '!' || c == '?') &&
        (i + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[i + 1]))))
      finish();
  }
  finish();
  // Raised after every item, so sentences of two items never share a paragraph. The numbers can
  // have gaps; only their being equal or different tells something.
  ++paragraph;
}

bool endsWithTxt(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char &c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".txt";
}

}  // namespace

int64_t localDayOf(const TIMEDATE &timeDate) {
  // An ALLDAY value has no time of day, so its day number is taken from the low 24 bits as it is;
  // a zone conversion could shift it to a neighbouring day.
  if (timeDate.Innards[0] == ALLDAY) return timeDate.Innards[1] & 0xFFFFFF;
  TIME local{};
  local.GM = timeDate;
  if (TimeGMToLocal(&local) != 0 || local.year == TIME_FIELD_UNSET) return -1;
  return julianDayOf(local.year, local.month, local.day);
}

IndexedNote indexedNoteOf(const store::NoteRecord &note, bool withBreaks, const AttachmentReader &readAttachment) {
  IndexedNote indexed;
  indexed.id = note.id;
  // Runs on through all items of the note, as cutSentences takes it by reference.
  int64_t paragraph = 0;
  // All item kinds end up here. Empty text leaves no segment at all, bytes counts the text without
  // marks, name or separator, and the sentences are cut from the text alone, so item names do not
  // get into them.
  auto addText = [&](const std::string &field, const std::string &text) {
    if (text.empty()) return;
    indexed.body += kFieldMark;
    indexed.body += field;
    indexed.body += kFieldEnd;
    indexed.body += text;
    indexed.body += "\n\n";
    indexed.bytes += text.size();
    if (withBreaks) cutSentences(text, paragraph, indexed.sentences);
  };
  for (const store::StoredItem &item : note.items) {
    const std::string field = fieldNameOf(item.name);
    const WORD type = item.type();
    switch (type) {
      case TYPE_TEXT:
      case TYPE_TEXT_LIST: {
        const formula::Value value = search::valueOfItem(type, item.value());
        std::string text;
        for (const std::string &entry : value.texts()) {
          // One entry per line, so that each list entry ends its sentence even without a full
          // stop.
          if (!text.empty()) text += '\n';
          text += entry;
        }
        addText(field, text);
        break;
      }
      case TYPE_NUMBER:
      case TYPE_NUMBER_RANGE: {
        const formula::Value value = search::valueOfItem(type, item.value());
        if (value.kind() != formula::ValueKind::Number) break;
        std::string text;
        for (double number : value.numbers()) {
          char shown[40];
          // The searchable text is rounded to 15 significant digits, so 0.1 reads "0.1"; the row
          // in values keeps the full double for comparisons.
          std::snprintf(shown, sizeof shown, "%.15g", number);
          if (!text.empty()) text += '\n';
          text += shown;
          indexed.values.push_back({field, true, number, 0});
        }
        addText(field, text);
        break;
      }
      case TYPE_TIME:
      case TYPE_TIME_RANGE: {
        const formula::Value value = search::valueOfItem(type, item.value());
        if (value.kind() != formula::ValueKind::Time) break;
        std::string text;
        for (const formula::TimeEntry &entry : value.times()) {
          // A range adds its first and last day as two separate rows; the days between them are
          // not stored.
          for (const TIMEDATE &end : {entry.lower, entry.upper}) {
            const int64_t day = localDayOf(end);
            if (day < 0) continue;
            if (!text.empty()) text += '\n';
            text += dateText(day);
            indexed.values.push_back({field, false, 0, day});
            if (!entry.isRange) break;
          }
        }
        addText(field, text);
        break;
      }
      case TYPE_COMPOSITE:
        addText(field, richText(item.value()));
        break;
      case TYPE_OBJECT: {
        const std::string_view value = item.value();
        // The fixed part is 36 bytes and the file name follows it, so the size is tested before
        // any field is read and again once the name's length is known.
        if (value.size() < 36 || (store::wordAt(value, 0) & 0x3FFF) != 0) break;
        const WORD nameLength = store::wordAt(value, 6);
        if (value.size() < 36u + nameLength || !endsWithTxt(value.substr(36, nameLength)) || !readAttachment) break;
        // The field name is given already folded, as it does not pass through fieldNameOf. A
        // reader that returns an empty string leaves no trace, because addText drops it.
        addText("$file", readAttachment(store::dwordAt(value, 2), store::wordAt(value, 10),
                                        store::dwordAt(value, 16)));
        break;
      }
      default:
        break;
    }
  }
  return indexed;
}

}  // namespace notesrt::fulltext
