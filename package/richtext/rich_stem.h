// LNRichStem: a rich-text field that is taken apart into a REXX stem and put
// together from one. The stem layout (S.0 the element count, S.i the element
// name, S.i.k its tails) is shared by RichText2Stem (writeStem) and
// Stem2RichText (readStem); the operations' arguments are stem_operations.h's.
// docs/guide/11-rich-text-stems.md lists every element and tail. Worker
// process only; objects live within one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/richtext/ln_rich.h"

namespace talvorin {

// The conversion levels (CONVERSION names).
inline constexpr uint32_t kRichLevelBasic = 0;
inline constexpr uint32_t kRichLevelAdvanced = 1;
// The value forms (VARTYPE names).
inline constexpr int32_t kRichVar = 1;
inline constexpr int32_t kRichVarList = 0;
// The status of an invalid element name, a refused order and a bad tail.
inline constexpr int32_t kRichStemFailure = 101;

// Element kinds: the values the basic level's order check works with, and the
// advanced-only elements' own values.
enum RichElementKind : uint32_t {
  kElementHeader = 0x1,
  kElementPDef = 0x10,
  kElementPRef = 0x20,
  kElementPText = 0x100,
  kElementDocLink = 0x200,
  kElementLink = 0x400,  // LINK2 and FONTTABLE
  kElementHotspot = 0x800,
  kElementTable = 0x1000,
  kElementPicture = 0x2000,
  kElementDde = 0x4000,
  kElementOle = 0x8000,
  kElementStyleName = 0x20000,
  kElementUnknown = 0x40000,
  kElementHotspotBegin = 0x100000,
  kElementHotspotEnd = 0x200000,
  kElementButton = 0x300000,
  kElementDdeBegin = 0x400000,
  kElementDdeEnd = 0x500000,
  kElementOleBegin = 0x600000,
  kElementOleEnd = 0x700000,
  kElementTableBegin = 0x800000,
  kElementTableCell = 0x900000,
  kElementTableEnd = 0xA00000,
};

// The name the order messages give a kind value ("UNKNOWN" for any value
// that is not one of the basic kinds).
const char *richElementKindName(uint32_t kind);

class LNRichStem : public LNRich {
 public:
  // A field with no name holding count bytes (typed form) at level (0 basic,
  // 1 advanced; any other value counts as advanced). Always succeeds.
  static std::unique_ptr<LNRichStem> create(const void *bytes, size_t count, uint32_t level);

  // RichText2Stem: writes the stream's elements under stem (blanks already
  // trimmed): S.1 to S.n, then S.0 = n. Returns 0, or the status of the first
  // variable that could not be set (S.0 is then not written; the elements
  // set so far stay). Malformed bytes become elements (UNKNOWN, or the end of
  // a construct), never a failure.
  int32_t writeStem(const std::string &stem);

  // Stem2RichText: appends the records of the elements of stem in stem order.
  // Returns 0, or the status of the first failing element, whose texts are
  // in the error text list; the records appended before it stay in the
  // object (the operation drops them with it).
  int32_t readStem(const std::string &stem);

  // The whole stream (typed form): every byte, pad bytes included.
  std::string bytes();

  uint32_t level() const { return level_; }
  bool advanced() const { return level_ != kRichLevelBasic; }

 private:
  explicit LNRichStem(uint32_t level);

  // RichText2Stem's walk: writes the elements S.1 to S.n and leaves n in
  // elementCount_. 0, or the status of the first variable that could not be set.
  int32_t walkStream(const std::string &stem);

  struct ElementStep;
  static const ElementStep *findElement(const std::string &upperName);

  // Stem2RichText reads its elements in groups of this many: the element
  // names in one relay request, then the tails their steps read in another.
  static constexpr uint32_t kElementsFetchedAhead = 1000;
  // Fetches the names of elements first to first + count - 1 of stem into
  // *names (count entries; one that is not set, empty or failed stays empty,
  // as do all after the first one naming no element) and asks for their
  // tails ahead. Adds no text: readStem fetches an empty one again.
  void fetchElementsAhead(const std::string &stem, uint32_t first, uint32_t count, std::vector<std::string> *names);

  // Basic level: refuses an element out of order ("<kind>:  Improper order of
  // RichText CDs", "UNKNOWN: was expected" when the mark bit is set, "Error
  // occured with stem: <element>", 101); accepts it otherwise and updates the
  // allowed set.
  int32_t checkOrder(uint32_t kind, const std::string &element);

  // The element steps (Stem2RichText), one per element name.
  int32_t readPDef(const std::string &e);
  int32_t readPRef(const std::string &e);
  int32_t readPText(const std::string &e);
  int32_t readHeader(const std::string &e);
  int32_t readDocLink(const std::string &e);
  int32_t readFontTable(const std::string &e);
  int32_t readLink(const std::string &e);
  int32_t readStyleName(const std::string &e);
  int32_t readRaw(const std::string &e);
  int32_t readPicture(const std::string &e);
  int32_t readTableBegin(const std::string &e);
  int32_t readTableCell(const std::string &e);
  int32_t readTableEnd(const std::string &e);
  int32_t readHotspotBegin(const std::string &e);
  int32_t readHotspotEnd(const std::string &e);
  int32_t readButton(const std::string &e);
  int32_t readDdeBegin(const std::string &e);
  int32_t readDdeEnd(const std::string &e);
  int32_t readOleBegin(const std::string &e);
  int32_t readOleEnd(const std::string &e);
  // Appends raw element bytes, then a 0 pad byte when their length is odd.
  void appendRaw(const std::string &bytes);

  uint32_t lastKind_ = 0;
  uint32_t allowedKinds_ = 0xFFFEFF;
  uint32_t level_ = kRichLevelBasic;
  uint32_t paragraphOpen_ = 0;
  uint32_t elementCount_ = 0;
};

}  // namespace talvorin
