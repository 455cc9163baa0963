// The REXX forms of item values: one row per Notes data type with its DocRead
// name, its render (field to V and tails) and its reader (V and tails to a
// new field object), and the UNID form shared by document references.
#include "package/documents/item_values.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/flag_tables.h"
#include "package/core/rexx_variables.h"
#include "package/documents/ln_object.h"
#include "package/documents/ln_range_field.h"
#include "package/documents/ln_text.h"
#include "package/richtext/ln_rich.h"

namespace talvorin {

namespace {

// Limits of the read direction.
constexpr size_t kMaxUserDataName = 255;
// Applies to the data part alone. The stored value also holds a length byte and the name, so the
// longest one readUserData builds is 1 + 255 + 15360 = 15616 bytes.
constexpr size_t kMaxUserDataSize = 15360;
constexpr uint32_t kMaxUserDataValues = 65535;
constexpr uint32_t kMaxDocRefEntries = 4095;  // 2 + 16 x entries within 65529 bytes
constexpr size_t kMaxUnidBaseLength = 228;    // V of a UNID: fewer than 229 characters
// Default bytes that readTime hands to varFixed for an unset TYPE_TIME variable. The array must
// stay at least as long as a TIMEDATE, because the length passed with it is sizeof value.
constexpr char kZeros[16] = {};

// V.a and V.a.b.
std::string tail(const char *variable, uint32_t a) { return std::string(variable) + "." + std::to_string(a); }
// For V = "X", a = 2 and b = 3 this gives "X.2.3". Range fields use the first number for the kind
// (1 singles, 2 pairs) and the second for the element, with element 0 holding the count.
std::string tail(const char *variable, uint32_t a, uint32_t b) { return tail(variable, a) + "." + std::to_string(b); }

// Names the elements first to count of a list (name(k) for each) to the
// relay at every 256th element, so that they travel in one round trip.
template <typename Name>
void fetchAhead(uint32_t first, uint32_t count, Name name) {
  // With count 300, the call for element 1 names 1 to 256, the calls for 2 to 256 return at once,
  // and the call for 257 names the remaining 257 to 300. Callers must therefore pass every element
  // in turn, starting at 1.
  constexpr uint32_t kElementsAhead = 256;
  if ((first - 1) % kElementsAhead != 0) return;
  std::vector<std::string> names;
  // The subtraction cannot wrap, because the loops that call this keep first at or below count.
  const uint32_t last = count - first < kElementsAhead ? count : first + kElementsAhead - 1;
  for (uint32_t k = first; k <= last; ++k) name(k, &names);
  // No status is taken here. The caller still reads each element by name afterwards, and that read
  // is the one that reports a missing or bad variable.
  prefetchRexxVariables(names);
}

// Adds text when status is a failure; returns status.
int32_t withText(int32_t status, const char *text) {
  // The text goes in after those the failing call has added, so the messages run from the specific
  // cause to the wider context. The status passes through unchanged, which lets callers return the
  // result directly.
  if (status != 0) addErrorText(text);
  return status;
}

// The length travels with the pointer, so binary values with zero bytes inside, such as a TIMEDATE
// or an object identifier, arrive whole.
int32_t setBytes(const std::string &name, const void *bytes, size_t length) {
  return static_cast<int32_t>(setVarBytes(name.c_str(), static_cast<const char *>(bytes), length));
}

int32_t setBytes(const std::string &name, const std::string &bytes) {
  return setBytes(name, bytes.data(), bytes.size());
}

// The bytes of a variable that must be set; unlike varBytes, an empty value
// is a value (an empty text-list entry). Texts and statuses as varBytes.
int32_t requiredBytes(const std::string &name, std::string *out) {
  // Three outcomes: a set variable gives kReadOk even when it is empty, a variable that is not set
  // gives kReadNoValue with its name in the texts, and any other fetch status gives kReadFailed.
  // *out is changed only in the first case.
  FetchedValue value;
  const uint32_t status = fetchRexxVar(name.c_str(), &value);
  if (status == kFetchOk) {
    // An empty value may come with a null data pointer, which must not reach assign, so an empty
    // literal stands in for it.
    out->assign(value.data() == nullptr ? "" : value.data(), value.length());
    return kReadOk;
  }
  if (status != kFetchNotSet) return kReadFailed;  // the fetch has added its texts
  addErrorText(name.c_str());
  addErrorText("REXX Variable is not set, default not allowed.");
  return kReadNoValue;
}

// The number as DocRead writes it: 15 significant digits. A whole number of
// at most 14 digits is its digits in formatDouble's plain notation, so it is
// written straight away (most numbers of documents are whole; the general
// formatting costs a printf and its rounding for each).
std::string numberText(double value) {
  // 3.0 becomes "3" and 99999999999999 is the largest whole number taken here; 1e14 and 2.5 go on
  // to formatDouble. NaN and the infinities fail the first comparison, so the cast to int64_t
  // below never sees a value it cannot hold. Negative zero passes and is written as "0".
  if (std::fabs(value) < 1e14 && value == std::trunc(value)) {
    char digits[24];
    // to_chars writes no terminating zero, so the string is built from the returned end pointer.
    // At most 14 digits and a sign are needed, well within the 24 characters.
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value)).ptr;
    return std::string(digits, end);
  }
  char text[kFormatDoubleBufferSize];
  formatDouble(text, value);
  return text;
}

// ---------------------------------------------------------------------------
// Render: field to V

int32_t renderRaw(const char *v, LNField &field) {
  // Field values count from 1, and a field without a value is written as an empty string, so V is
  // set in either case. Only the first value is written; fields with several values need a render
  // of their own.
  const std::string empty;
  const std::string *value = field.valueCount() == 0 ? &empty : field.value(1);
  return withText(setBytes(v, *value), "Error returning field value");
}

// A rich text field may hold its stream in several values. They are joined in order with nothing
// between them, so V receives one continuous stream, which is the form readRichText passes to
// LNRich::create.
int32_t renderRichText(const char *v, LNField &field) {
  std::string stream;
  for (uint32_t n = 1; n <= field.valueCount(); ++n) stream += *field.value(n);
  return withText(setBytes(v, stream), "Error returning field value");
}

// The field is parsed before any variable is set, so a value that cannot be parsed leaves the stem
// as it was. V.0 is then written ahead of the entries; if an entry fails later, V.0 already holds
// the full count.
int32_t renderTextList(const char *v, LNField &field) {
  LNText text(field);
  if (const int32_t status = text.parse(); status != 0) return status;
  const uint32_t count = text.count();
  if (const int32_t status = static_cast<int32_t>(setVarULong(tail(v, 0).c_str(), count)); status != 0)
    return status;
  for (uint32_t k = 1; k <= count; ++k) {
    std::string entry;
    text.entry(k, &entry);
    if (const int32_t status = setBytes(tail(v, k), entry); status != 0) return status;
  }
  return 0;
}

// Writes a plain number to V itself and everything else to tails. Singles 3 and 4.5 with the pair
// 1 to 10 give V.1.0 = 2, V.1.1 = 3, V.1.2 = 4.5, V.2.0 = 1 and V.2.1 = "1:10". readNumber expects
// these same shapes, so the two must change together.
int32_t renderNumber(const char *v, LNField &field) {
  LNNumber number(field);
  const uint32_t singles = number.singleCount();
  const uint32_t pairs = number.pairCount();
  constexpr const char *kFailure = "Error returning NUMBER field value";
  // The shape follows the content as well as the type: a TYPE_NUMBER field that holds two singles
  // or a pair is written with tails, while a TYPE_NUMBER_RANGE field uses tails even for one
  // single.
  if (number.type() == TYPE_NUMBER && pairs == 0 && singles <= 1) {
    double value = 0;
    // The comma operator makes single() fill value before numberText reads it. A field without
    // numbers gives an empty V, not "0".
    const std::string text = singles == 0 ? std::string() : (number.single(1, &value), numberText(value));
    return withText(setBytes(v, text), kFailure);
  }
  if (int32_t status = setBytes(tail(v, 1, 0), std::to_string(singles)); status != 0) return withText(status, kFailure);
  for (uint32_t k = 1; k <= singles; ++k) {
    double value = 0;
    number.single(k, &value);
    if (int32_t status = setBytes(tail(v, 1, k), numberText(value)); status != 0) return withText(status, kFailure);
  }
  // Both counts are written even when they are 0, so a script can loop over V.1 and V.2 without
  // testing first whether they exist.
  if (int32_t status = setBytes(tail(v, 2, 0), std::to_string(pairs)); status != 0) return withText(status, kFailure);
  for (uint32_t k = 1; k <= pairs; ++k) {
    NumberTraits::Pair pair{};
    number.pair(k, &pair);
    const std::string text = numberText(pair.lower) + ":" + numberText(pair.upper);
    if (int32_t status = setBytes(tail(v, 2, k), text); status != 0) return withText(status, kFailure);
  }
  return 0;
}

// Uses the tail layout of number ranges, but the elements are the raw bytes of the structures: one
// TIMEDATE in V.1.k and one TIMEDATE_PAIR in V.2.k. No text form is involved, so readTime gets
// back exactly the same bytes.
int32_t renderTimeRange(const char *v, LNField &field) {
  LNTime time(field);
  const uint32_t singles = time.singleCount();
  const uint32_t pairs = time.pairCount();
  constexpr const char *kFailure = "Error getting TIMEDATE";
  if (int32_t status = setBytes(tail(v, 1, 0), std::to_string(singles)); status != 0) return withText(status, kFailure);
  for (uint32_t k = 1; k <= singles; ++k) {
    TIMEDATE value{};
    time.single(k, &value);
    if (int32_t status = setBytes(tail(v, 1, k), &value, sizeof value); status != 0) return withText(status, kFailure);
  }
  if (int32_t status = setBytes(tail(v, 2, 0), std::to_string(pairs)); status != 0) return withText(status, kFailure);
  for (uint32_t k = 1; k <= pairs; ++k) {
    TIMEDATE_PAIR pair{};
    time.pair(k, &pair);
    if (int32_t status = setBytes(tail(v, 2, k), &pair, sizeof pair); status != 0) return withText(status, kFailure);
  }
  return 0;
}

int32_t renderObject(const char *v, LNField &field) {
  std::unique_ptr<LNObject> built;
  // The field may already be an LNObject or be a plain LNField with the same bytes, as the
  // overload of renderItemValue that takes a raw value builds it. In the second case an LNObject
  // is made from the first value; built is declared outside the block so that object stays valid
  // to the end of the function.
  auto *object = dynamic_cast<LNObject *>(&field);
  if (object == nullptr) {
    const std::string *value = field.valueCount() == 0 ? nullptr : field.value(1);
    built = std::make_unique<LNObject>(field.name(), field.flags(), value == nullptr ? std::string() : *value);
    object = built.get();
  }
  // An object that is not a file gives two tails: V.1 with OBJECT_UNKNOWN and V.2 with the raw
  // value. V.3 and V.4 are not touched, so whatever they held before remains.
  if (!object->isFile()) {
    if (int32_t status = setBytes(tail(v, 1), std::string("OBJECT_UNKNOWN")); status != 0) return status;
    const std::string empty;
    const std::string *value = object->valueCount() == 0 ? &empty : object->value(1);
    return setBytes(tail(v, 2), *value);
  }
  if (int32_t status = setBytes(tail(v, 1), std::string("OBJECT_FILE")); status != 0) return status;
  if (int32_t status = setBytes(tail(v, 2), object->fileName().value_or("")); status != 0) return status;
  if (int32_t status = static_cast<int32_t>(setVarULong(tail(v, 3).c_str(), object->descriptor().FileSize));
      status != 0)
    return status;
  // V.4 holds the identifier as the bytes of a DWORD, not as decimal digits, unlike the file size
  // in V.3.
  const DWORD objectId = object->objectId();
  return setBytes(tail(v, 4), &objectId, sizeof objectId);
}

int32_t renderDocRefList(const char *v, LNField &field) {
  const std::string empty;
  const std::string &value = field.valueCount() == 0 ? empty : *field.value(1);
  WORD count = 0;
  // A value shorter than the two count bytes leaves count at 0, so the loop below does not run and
  // V.0 becomes 0.
  if (value.size() >= 2) std::memcpy(&count, value.data(), sizeof count);
  // Only the entries the value really holds.
  const uint32_t entries = std::min<uint32_t>(count, static_cast<uint32_t>((value.size() - std::min<size_t>(value.size(), 2)) / sizeof(UNID)));
  // A value of 34 bytes whose count says 5 has room for 32 / 16 = 2 entries, so two are written
  // and V.0 becomes 2.
  for (uint32_t k = 1; k <= entries; ++k) {
    UNID unid{};
    // Entry k starts 2 + (k - 1) x 16 bytes into the value. The copy into a local UNID avoids
    // reading the structure through a pointer that may not be aligned for it.
    std::memcpy(&unid, value.data() + 2 + (k - 1) * sizeof(UNID), sizeof unid);
    if (int32_t status = renderUnid(tail(v, k).c_str(), unid); status != 0)
      return withText(status, "Error returning DOCREF LIST field");
  }
  // The count comes last here, unlike in the other lists, so a failure in an entry leaves V.0
  // unset by this call.
  return withText(setBytes(tail(v, 0), std::to_string(entries)),
                  "Error returning number of entries in DOCREF LIST field");
}

// Splits each value into V.k.1, the name, and V.k.2, the data. The first byte is the length of the
// name: 3, "ABC", "xy" gives "ABC" and "xy".
int32_t renderUserData(const char *v, LNField &field) {
  constexpr const char *kFailure = "Error returning USERDATA field value";
  const uint32_t count = field.valueCount();
  if (int32_t status = setBytes(tail(v, 0), std::to_string(count)); status != 0) return withText(status, kFailure);
  for (uint32_t k = 1; k <= count; ++k) {
    const std::string &value = *field.value(k);
    // The cast keeps lengths of 128 and more from turning negative where char is signed. The
    // length is cut to the bytes that follow it: a first byte of 200 with five bytes after it
    // gives a five-byte name and empty data, and substr(1 + nameLength) then starts at the end of
    // the value, which is allowed, instead of past it.
    const size_t nameLength =
        value.empty() ? 0 : std::min<size_t>(static_cast<unsigned char>(value[0]), value.size() - 1);
    const std::string name = value.empty() ? std::string() : value.substr(1, nameLength);
    const std::string data = value.empty() ? std::string() : value.substr(1 + nameLength);
    if (int32_t status = setBytes(tail(v, k, 1), name); status != 0) return withText(status, kFailure);
    if (int32_t status = setBytes(tail(v, k, 2), data); status != 0) return withText(status, kFailure);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Read: V to a new field

int32_t readText(const char *v, uint16_t type, std::string_view name, std::unique_ptr<LNField> *out) {
  auto text = std::make_unique<LNText>(name, type, 0);
  // An unset V gives an empty text, and an unset V.0 gives a list without entries. Once V.0 states
  // a count, however, every entry read must be set, though it may be empty.
  if (type == TYPE_TEXT) {
    std::string bytes;
    if (int32_t status = varBytes(v, true, "", 0, &bytes); status != 0) return status;
    if (int32_t status = text->set(1, bytes); status != 0) return status;
  } else {
    uint32_t count = 0;
    if (int32_t status = varULong(tail(v, 0).c_str(), true, 0, &count); status != 0)
      return withText(status, "Error getting number of strings in TEXT LIST");
    for (uint32_t k = 1; k <= count; ++k) {
      fetchAhead(k, count, [v](uint32_t n, std::vector<std::string> *names) { names->push_back(tail(v, n)); });
      std::string bytes;
      if (int32_t status = requiredBytes(tail(v, k), &bytes); status != 0)
        return withText(status, "Error getting text string for TEXT LIST");
      text->add(bytes);
      // Past the limit the field can only fail when it is written; reading
      // further entries would only hold more memory.
      if (text->size() > kMaxTextSize) break;
    }
  }
  *out = std::move(text);
  return 0;
}

int32_t readNumber(const char *v, uint16_t type, std::string_view name, std::unique_ptr<LNField> *out) {
  // The object is handed to *out only after the last read has succeeded; on an early return the
  // unique_ptr frees it and the caller's pointer keeps its old content. The other readers work the
  // same way.
  auto number = std::make_unique<LNNumber>(name, type, 0);
  if (type == TYPE_NUMBER) {
    double value = 0;
    if (int32_t status = varDouble(v, true, 0.0, &value); status != 0)
      return withText(status, "Error getting the value of a Number field from REXX.");
    if (int32_t status = number->addSingle(value); status != 0) return status;
  } else {
    uint32_t singles = 0;
    if (int32_t status = varULong(tail(v, 1, 0).c_str(), true, 0, &singles); status != 0) return status;
    for (uint32_t k = 1; k <= singles; ++k) {
      fetchAhead(k, singles, [v](uint32_t n, std::vector<std::string> *names) { names->push_back(tail(v, 1, n)); });
      double value = 0;
      // No default is allowed here: a V.1.0 of 3 with V.1.2 unset fails instead of storing a zero.
      // An unset pair further down, by contrast, is read as "0:0".
      if (int32_t status = varDouble(tail(v, 1, k).c_str(), false, 0.0, &value); status != 0)
        return withText(status, "Error getting single NUMBER in NUMBER RANGE list");
      if (int32_t status = number->addSingle(value); status != 0) return status;
    }
    uint32_t pairs = 0;
    if (int32_t status = varULong(tail(v, 2, 0).c_str(), true, 0, &pairs); status != 0)
      return withText(status, "Error getting number of NUMBERRANGE pairs");
    for (uint32_t k = 1; k <= pairs; ++k) {
      fetchAhead(k, pairs, [v](uint32_t n, std::vector<std::string> *names) { names->push_back(tail(v, 2, n)); });
      const std::string element = tail(v, 2, k);
      std::string text;
      if (int32_t status = varString(element.c_str(), true, "0:0", &text); status != 0)
        return withText(status, "Error getting number pair for NUMBER RANGE");
      // The text is split at the first colon: "10:20" has it at position 2, giving "10" and "20".
      const size_t colon = text.find(':');
      if (colon == std::string::npos) {
        addErrorText(element.c_str());
        addErrorText("Missing ':' seperator between number range pair");
        return -1;
      }
      std::string lowerText = text.substr(0, colon);
      std::string upperText = text.substr(colon + 1);
      // An RXSTRING holds just a length and a pointer, so lowerText and upperText must stay alive
      // and unchanged while readDouble uses them.
      RXSTRING lower{lowerText.size(), lowerText.data()};
      RXSTRING upper{upperText.size(), upperText.data()};
      NumberTraits::Pair pair{};
      readDouble(lower, kFetchOk, true, 0.0, &pair.lower);
      readDouble(upper, kFetchOk, true, 0.0, &pair.upper);
      if (int32_t status = number->addPair(pair); status != 0) return status;
    }
  }
  *out = std::move(number);
  return 0;
}

int32_t readTime(const char *v, uint16_t type, std::string_view name, std::unique_ptr<LNField> *out) {
  auto time = std::make_unique<LNTime>(name, type, 0);
  constexpr const char *kSingleFailure = "Error getting TIMEDATE";
  // A single time is read from V itself, where renderRaw writes it, and may be left unset. The
  // elements of a range have no default: each one that V.1.0 and V.2.0 count must be set.
  if (type == TYPE_TIME) {
    TIMEDATE value{};
    if (int32_t status = varFixed(v, true, kZeros, sizeof value, &value, sizeof value); status != 0)
      return withText(status, kSingleFailure);
    if (int32_t status = time->addSingle(value); status != 0) return status;
  } else {
    uint32_t singles = 0;
    if (int32_t status = varULong(tail(v, 1, 0).c_str(), true, 0, &singles); status != 0)
      return withText(status, "Error getting the number of TIMEDATEs in TIMEDATE RANGE");
    for (uint32_t k = 1; k <= singles; ++k) {
      fetchAhead(k, singles, [v](uint32_t n, std::vector<std::string> *names) { names->push_back(tail(v, 1, n)); });
      TIMEDATE value{};
      if (int32_t status = varFixed(tail(v, 1, k).c_str(), false, nullptr, 0, &value, sizeof value); status != 0)
        return withText(status, kSingleFailure);
      if (int32_t status = time->addSingle(value); status != 0) return status;
    }
    uint32_t pairs = 0;
    if (int32_t status = varULong(tail(v, 2, 0).c_str(), true, 0, &pairs); status != 0)
      return withText(status, "Error getting the number of TIMEDATEPAIRS in TIMEDATE RANGE");
    for (uint32_t k = 1; k <= pairs; ++k) {
      fetchAhead(k, pairs, [v](uint32_t n, std::vector<std::string> *names) { names->push_back(tail(v, 2, n)); });
      TIMEDATE_PAIR pair{};
      if (int32_t status = varFixed(tail(v, 2, k).c_str(), false, nullptr, 0, &pair, sizeof pair); status != 0)
        return withText(status, "Error getting TIMEDATEPAIR");
      if (int32_t status = time->addPair(pair); status != 0) return status;
    }
  }
  *out = std::move(time);
  return 0;
}

int32_t readRichText(const char *v, uint16_t type, std::string_view name, std::unique_ptr<LNField> *out) {
  std::string bytes;
  if (int32_t status = varBytes(v, true, "", 0, &bytes); status != 0) return status;
  std::unique_ptr<LNRich> rich;
  // The stream is passed with its size because it is binary and may contain zero bytes. The result
  // goes to a local pointer first, so *out stays unchanged when the stream is refused.
  if (int32_t status = LNRich::create(name, bytes.data(), bytes.size(), type, true, 0, &rich); status != 0)
    return status;
  *out = std::move(rich);
  return 0;
}

// Takes V.1 and V.2 alone; the size and identifier that renderObject puts into V.3 and V.4 are not
// read. V.2 also has a different role here: it is the path of the file to attach, so it has no
// default.
int32_t readObject(const char *v, uint16_t, std::string_view name, std::unique_ptr<LNField> *out) {
  auto object = std::make_unique<LNObject>(name, 0);
  std::string kind;
  if (int32_t status = varString(tail(v, 1).c_str(), true, "OBJECT_FILE", &kind); status != 0)
    return withText(status, "Error getting OBJECT type.");
  trimBlanks(kind.data());
  // trimBlanks works on the characters in place and cannot change the length the string keeps, so
  // the size is set again from the terminating zero.
  kind.resize(std::strlen(kind.c_str()));
  if (strcasecmp(kind.c_str(), "OBJECT_FILE") == 0) {
    object->setObjectType(OBJECT_FILE);
    std::string path;
    if (int32_t status = varString(tail(v, 2).c_str(), false, nullptr, &path); status != 0)
      return withText(status, "Error getting attachment file's file name.");
    object->setAttachPath(std::move(path));
  } else {
    object->setName("");
  }
  *out = std::move(object);
  return 0;
}

int32_t readDocRefList(const char *v, uint16_t type, std::string_view name, std::unique_ptr<LNField> *out) {
  auto field = std::make_unique<LNField>(name, type, 0);
  uint32_t count = 0;
  if (int32_t status = varULong(tail(v, 0).c_str(), false, 0, &count); status != 0)
    return withText(status, "Error getting number of entries in DOCREF LIST field");
  // 4095 entries need 2 + 16 x 4095 = 65522 bytes, while 4096 would need 65538. The check must
  // stay ahead of the cast to WORD and of the loop that grows the value.
  if (count > kMaxDocRefEntries) {
    addErrorText(tail(v, 0).c_str());
    addErrorText("DOCREF LIST can not hold more than 4095 entries");
    return -1;
  }
  const WORD entries = static_cast<WORD>(count);
  // The value is the count as a WORD followed directly by the UNIDs, the layout that
  // renderDocRefList walks.
  std::string value(reinterpret_cast<const char *>(&entries), sizeof entries);
  for (uint32_t k = 1; k <= count; ++k) {
    UNID unid{};
    if (int32_t status = readUnid(tail(v, k).c_str(), &unid); status != 0) return status;
    value.append(reinterpret_cast<const char *>(&unid), sizeof unid);
  }
  field->appendValue(std::move(value));
  *out = std::move(field);
  return 0;
}

int32_t readUserData(const char *v, uint16_t type, std::string_view name, std::unique_ptr<LNField> *out) {
  auto field = std::make_unique<LNField>(name, type, 0);
  uint32_t count = 0;
  if (int32_t status = varULong(tail(v, 0).c_str(), true, 0, &count); status != 0) return status;
  if (count > kMaxUserDataValues) {
    addErrorText(tail(v, 0).c_str());
    addErrorText("USERDATA can not hold more than 65535 values");
    return -1;
  }
  for (uint32_t k = 1; k <= count; ++k) {
    // Two names go in for each element, so one round trip carries up to 512 variables.
    fetchAhead(k, count, [v](uint32_t n, std::vector<std::string> *names) {
      names->push_back(tail(v, n, 1));
      names->push_back(tail(v, n, 2));
    });
    const std::string nameVariable = tail(v, k, 1);
    const std::string dataVariable = tail(v, k, 2);
    std::string format;
    std::string data;
    // An unset name or data variable counts as empty; with both unset the element is still added,
    // as a value of a single zero length byte.
    if (int32_t status = varBytes(nameVariable.c_str(), true, "", 0, &format); status != 0) return status;
    if (int32_t status = varBytes(dataVariable.c_str(), true, "", 0, &data); status != 0) return status;
    if (format.size() > kMaxUserDataName) {
      addErrorText("USERDATA Internal Name must be 255 characters or LESS");
      addErrorText(nameVariable.c_str());
      return 1;
    }
    if (data.size() > kMaxUserDataSize) {
      addErrorText("USERDATA Data size must be less than 15K");
      addErrorText(dataVariable.c_str());
      return -1;
    }
    // The length fits into one byte because names above 255 characters were refused above. Data
    // needs no length of its own, since it runs to the end of the value.
    std::string value(1, static_cast<char>(format.size()));
    value += format;
    value += data;
    field->appendValue(std::move(value));
  }
  *out = std::move(field);
  return 0;
}

int32_t readUserId(const char *v, uint16_t type, std::string_view name, std::unique_ptr<LNField> *out) {
  std::string bytes;
  if (int32_t status = varBytes(v, true, "", 0, &bytes); status != 0) return status;
  auto field = std::make_unique<LNField>(name, type, 0);
  field->appendValue(std::move(bytes));
  *out = std::move(field);
  return 0;
}

// ---------------------------------------------------------------------------
// The forms

using RenderForm = int32_t (*)(const char *v, LNField &field);
using ReadForm = int32_t (*)(const char *v, uint16_t type, std::string_view name, std::unique_ptr<LNField> *out);

// One row ties a type to its name and both directions. A reader shared by two types, such as
// readText, receives the type as an argument and chooses the form of V by it.
struct ItemForm {
  uint16_t type;
  const char *name;
  RenderForm render;
  ReadForm read;  // nullptr: render only
};

// Each type has one row, and formOf takes the first match. A type with a null read can be rendered
// but not written back. A TYPE_TIME is rendered raw yet read by readTime, which fits because both
// use the bytes of one TIMEDATE in V.
constexpr ItemForm kForms[] = {
    {TYPE_COMPOSITE, "TYPE_RICHTEXT", renderRichText, readRichText},
    {TYPE_OBJECT, "TYPE_OBJECT", renderObject, readObject},
    {TYPE_NOTEREF_LIST, "TYPE_DOCREF_LIST", renderDocRefList, readDocRefList},
    {TYPE_NOTELINK_LIST, "TYPE_DOCLINK_LIST", renderRaw, nullptr},
    {TYPE_USERDATA, "TYPE_USERDATA", renderUserData, readUserData},
    {TYPE_ERROR, "TYPE_ERROR", renderRaw, nullptr},
    {TYPE_UNAVAILABLE, "TYPE_UNAVAILABLE", renderRaw, nullptr},
    {TYPE_NUMBER, "TYPE_NUMBER", renderNumber, readNumber},
    {TYPE_NUMBER_RANGE, "TYPE_NUMBER_RANGE", renderNumber, readNumber},
    {TYPE_TIME, "TYPE_TIME", renderRaw, readTime},
    {TYPE_TIME_RANGE, "TYPE_TIME_RANGE", renderTimeRange, readTime},
    {TYPE_TEXT, "TYPE_TEXT", renderRaw, readText},
    {TYPE_TEXT_LIST, "TYPE_TEXT_LIST", renderTextList, readText},
    {TYPE_USERID, "TYPE_USERID", renderRaw, readUserId},
};

const ItemForm *formOf(uint16_t type) {
  for (const ItemForm &form : kForms) {
    if (form.type == type) return &form;
  }
  return nullptr;
}

}  // namespace

int parseItemType(const char *text, int32_t *type) {
  constexpr const char *kSeparators = " \t";
  const size_t first = std::strspn(text, kSeparators);
  const size_t end = first + std::strcspn(text + first, kSeparators);
  // Blanks around the name are accepted, a second name is not: in "TYPE_TEXT TYPE_NUMBER" the
  // first name ends at position 9, and the next character that is no blank is a T, not the end.
  // The test comes before parseFlagList because an item has exactly one type. An empty or blank
  // text passes it and is left to parseFlagList.
  if (text[end + std::strspn(text + end, kSeparators)] != '\0') {
    addErrorText(text);
    addErrorText("Data type must be one name");
    addErrorText(kFieldTypeFlags.parseMessage);
    return 1;
  }
  int32_t parsed = 0;
  if (parseFlagList(kFieldTypeFlags, text, &parsed) != 0) return 1;
  *type = parsed;
  return 0;
}

const char *itemTypeName(uint16_t type) {
  const ItemForm *form = formOf(type);
  return form != nullptr ? form->name : "TYPE_INVALID_OR_UNKNOWN";
}

// Lets a caller ask beforehand, because readItemValue answers a type without a reader with a bare
// -1 and no error text.
bool hasItemValueReader(uint16_t type) {
  const ItemForm *form = formOf(type);
  return form != nullptr && form->read != nullptr;
}

int32_t readItemValue(const char *variable, uint16_t type, std::string_view name, std::unique_ptr<LNField> *field) {
  const ItemForm *form = formOf(type);
  if (form == nullptr || form->read == nullptr) return -1;
  // The name is checked before any variable is fetched, so a name that is too long fails the same
  // way for every type that has a reader.
  if (name.size() > kMaxFieldNameLength) return fieldFailure(kFieldNameTooLong, "LNField Field name too long");
  return form->read(variable, type, name, field);
}

// Types outside the table are written raw, so their bytes still reach the script; itemTypeName
// gives TYPE_INVALID_OR_UNKNOWN for them.
int32_t renderItemValue(const char *variable, LNField &field) {
  const ItemForm *form = formOf(field.type());
  return (form != nullptr ? form->render : renderRaw)(variable, field);
}

// Wraps one value in a temporary field without a name, so that it takes the same path as a field
// of a document. The bytes are copied, and the caller's buffer is not needed after the return.
int32_t renderItemValue(const char *variable, uint16_t type, const void *value, size_t length) {
  LNField field("", type, 0);
  field.appendValue(std::string(static_cast<const char *>(value), length));
  return renderItemValue(variable, field);
}

// Writes the File part to V.1 and the Note part to V.2, both as raw bytes. V may itself be a tail,
// as for "X.3" in a reference list, and its whole length counts towards the limit: 228 characters
// pass, 229 do not.
int32_t renderUnid(const char *variable, const UNID &unid) {
  if (std::strlen(variable) > kMaxUnidBaseLength) {
    addErrorText(variable);
    addErrorText("Error, variable name is too long");
    return 1;
  }
  if (int32_t status = setBytes(tail(variable, 1), &unid.File, sizeof unid.File); status != 0)
    return withText(status, "Error returning UNID stem .1 - DBID");
  return withText(setBytes(tail(variable, 2), &unid.Note, sizeof unid.Note),
                  "Error returning UNID stem .2 - Document Timedate");
}

int32_t readUnid(const char *variable, UNID *unid) {
  if (std::strlen(variable) > kMaxUnidBaseLength) {
    addErrorText(variable);
    addErrorText("Error, variable name is too long");
    return 1;
  }
  // Both parts are read into a local value, so *unid changes only when both succeed and never
  // mixes a new File with an old Note.
  UNID value{};
  if (int32_t status = varFixed(tail(variable, 1).c_str(), false, nullptr, 0, &value.File, sizeof value.File);
      status != 0)
    return withText(status, "Error getting UNID ");
  if (int32_t status = varFixed(tail(variable, 2).c_str(), false, nullptr, 0, &value.Note, sizeof value.Note);
      status != 0)
    return withText(status, "Error getting UNID .2 - Document Timedate");
  *unid = value;
  return 0;
}

}  // namespace talvorin
