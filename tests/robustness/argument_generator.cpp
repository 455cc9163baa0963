// The pools and the draws of the argument generator. Each draw picks a kind
// of value by weight, then a value of that kind; the weights favour what
// reaches past an operation's first checks (valid IDs, names, flag lists)
// while keeping a steady share of bytes that no operation expects.
#include "tests/robustness/argument_generator.h"

#include <cctype>

#include "package/core/flag_tables.h"

namespace talvorin::robustness {

namespace {

// The limit is inclusive: nextCall draws below(kMaxArguments + 1), and mutate stops inserting once
// a call holds this many.
constexpr size_t kMaxArguments = 25;
constexpr size_t kMaxStemTails = 20;

const std::vector<std::string> kNumbers = {
    "0", "1", "-1", "2", "10", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295",
    "4294967296", "65535", "65536", "32767", "-32768", "1e309", "-1e309", "1.5", "0.0015", " 12 ", "12abc",
    "+", "-", ".", " ", "1e", "1e-400", "99999999999999999999999", "0x10", "NaN", "Inf", "-0", "007", "1E5",
    "- 5", "5.", ".5", "1e+2", "3.14159265358979323846264338327950288", "-0.0000001"};

const std::vector<std::string> kTimeTexts = {
    "12/31/1999 23:59:59", "01/01/0001", "Today", "Tomorrow 12:00 PM", "Yesterday", "2/30/2020",
    "13/13/13 25:61:61", "99999999999/1/1", "12:00", "-", "1/1/2000 - 2/2/2000", "1/1/2000 -",
    "31.12.1999", "1999-12-31", "12:00:00.99 AM", "0/0/0", "12/31/9999 23:59:59.99", "1/1/1 0:0:0 ZE5",
    "2/29/2000 12:00:00 PM EST", "  3/3/2003  ", "1/1/2000 12:00 - 1/1/2000 11:00", "1/1/32768"};

const std::vector<std::string> kFormulas = {
    "SELECT @All", "@Now", "Form = \"Memo\"", "@If(1;2;3)", "((((((((((", "\"unterminated", "@Unknown(1)",
    "FIELD x := 1; x", "SELECT Subject = \"Note 1\"", "@Text(@DocNumber)", "1/0", "@Repeat(\"x\"; 100000)",
    "@Elements(@Explode(\"a b c\"))", "a := a + 1; a", "@Do(@Set(\"x\"; 1); x)", "SELECT @IsAvailable(Subject)",
    ":=", ";;;", "@", "[", "@Left(\"abc\"; -5)", "@Subset(\"a\":\"b\"; 0)", "@Word(\"a\"; \" \"; 2147483647)"};

const std::vector<std::string> kFixedPaths = {
    "missing.nsf", "sub", "sub/", "garbage.nsf", "plain.txt", "../outside.nsf", "OTHER!!drv1.nsf",
    "!!drv1.nsf", "drv1.nsf!!", "/nonexistent/dir/x.nsf", "drv1.NSF", "new1.nsf", "new2.nsf", "new3.ntf",
    "sub/new4.nsf", "deep/er/new5.nsf", ".", "..", "a\\b.nsf", "sub/../drv1.nsf"};

// The explicit length 3 keeps the NUL inside the second name, since the plain conversion from a
// literal would stop at it and leave "A". A hex escape runs on through following hex digits, so
// "\xC4NAME" works because N is not one.
const std::vector<std::string> kInvalidNames = {
    "1ABC", "A@B", "A#", "A$", "A B", std::string("A\0B", 3), "\xC4NAME", ".", "A-B", "!", "?X", "_",
    "A.B.C", "DRV_S1.", "DRV_S1.5", "DRV_S1.DRV_V1", "ZEPHLINK_LAST_ERROR", "ZEPHLINK_LAST_ERROR.1",
    "  DRV_V1  ", "drv_v2", "A\tB", "\xFF", "A(1)", "A=B"};

// prepareNamedStems finds these names by substring, so a name that begins with another, such as
// DRV_S10, would also cause DRV_S1 to be prepared.
const std::vector<std::string> kStemNames = {"DRV_S1", "DRV_S2", "DRV_S3", "DRV_S4"};

// The rich-text stem layout: each element with what its tails 1, 2, ... hold
// (N number, S signed tab position, F<table> a flag list of that table, T
// text, B bytes, 8 eight bytes, R a record stream, M a formula).
struct RichElementTails {
  const char *name;
  // Entry t - 1 describes tail t. richTail switches on the first character, and for F the rest of
  // the string is the label it looks up among the flag tables.
  std::vector<std::string> tails;
};
// Positions matter here: richTextStem uses indices 1 and 2 for its ordered paragraphs, so P_REF
// and P_TEXT must stay there. P_DEF must keep S as its ninth tail, because the tab list is drawn
// through tail 9.
const std::vector<RichElementTails> kRichElements = {
    {"P_DEF", {"N", "FJUSTIFY", "D", "D", "D", "N", "N", "N", "S", "FPARFLAGS"}},
    {"P_REF", {"N"}},
    {"P_TEXT", {"FFACE", "FATTRIB", "FCOLOR", "N", "T"}},
    {"HEADER", {"FFAMILY", "FPITCH", "T", "FFACE", "FATTRIB", "FCOLOR", "N", "T"}},
    {"DOCLINK", {"8", "8", "8", "8", "8", "T"}},
    {"LINK2", {"N", "T"}},
    {"FONTTABLE", {"F", "F", "F", "T"}},
    {"STYLENAME", {"N", "T"}},
    {"TABLE", {"R"}}, {"HOTSPOT", {"R"}}, {"DDE", {"R"}}, {"OLE", {"R"}}, {"UNKNOWN", {"R"}},
    {"PICTURE", {"R", "T", "N", "N", "N", "N"}},
    {"TABLEBEGIN", {"N", "N", "N", "FTABLEBEGIN"}},
    {"TABLECELL", {"N", "N", "N", "N", "N", "N", "N", "N", "N"}},
    {"TABLEEND", {}}, {"HOTSPOTEND", {}}, {"DDEEND", {}}, {"OLEEND", {}},
    {"HOTSPOTBEGIN", {"FHOTSPOTTYPE", "FHOTSPOTFLAGS", "M"}},
    {"BUTTON", {"FBUTTON", "N", "N", "N", "FFACE", "FATTRIB", "FCOLOR", "N", "T"}},
    {"DDEBEGIN", {"T", "T", "T", "FDDE", "T", "N", "FDDE Clipboard Format"}},
    {"OLEBEGIN", {"N", "FOLE", "FOLE Clipboard Format", "T"}},
};
// Record kinds the streams are made of (the byte form's kind byte, else the word).
const std::vector<uint16_t> kRichKinds = {0x81,   0x83,   0x95,   0x99,   0x9D,   0xA3,   0xA4,   0xA5,   0xA6,
                                          0xAA,   0xFF82, 0xFF85, 0xFF8B, 0xFF8E, 0xFF91, 0xFF92, 0xFFA1, 0xFFA2,
                                          0xFFA7, 0xFFA8, 0xFFA9, 0xFFAB, 0x70,   0xFF00};
// Text lengths at the builders' limits.
const std::vector<size_t> kRichTextLengths = {0, 1, 31, 32, 35, 36, 63, 64, 79, 80, 99, 100, 254, 255, 256, 512, 513,
                                              15000, 15001};

}  // namespace

const std::vector<std::string> &preparedStemNames() { return kStemNames; }

ArgumentGenerator::ArgumentGenerator(uint64_t seed, size_t maxLength) : random_(seed), maxLength_(maxLength) {
  // A name that occurs in several tables is stored several times and drawn that much more often.
  // Changing the tables or their order changes what a given seed produces.
  for (const FlagTable *table : allFlagTables())
    for (const FlagName &entry : table->entries) flagNames_.push_back(entry.name);
}

// Of 100 draws, 55 give 0 to 16, 25 give 17 to 300, 12 give 300 to 5000, and the last 8 go to the
// boundary list or the whole range.
size_t ArgumentGenerator::length() {
  const unsigned kind = static_cast<unsigned>(below(100));
  size_t n;
  if (kind < 55) n = below(17);
  else if (kind < 80) n = 17 + below(284);
  else if (kind < 92) n = 300 + below(4701);
  else {
    static const size_t kBoundaries[] = {249, 250, 251, 252, 253, 255, 256, 300, 500, 501, 65528, 65529, 65530,
                                         65535, 65536, 100 * 1024};
    // The second arm is uniform from 0 to maxLength_ inclusive, which is why it adds 1.
    n = chance(60) ? kBoundaries[below(std::size(kBoundaries))] : below(maxLength_ + 1);
  }
  // The fixed ranges and boundaries ignore maxLength_, so the clamp applies it: with a limit of
  // 1000, a drawn 65536 becomes 1000.
  return n < maxLength_ ? n : maxLength_;
}

std::string ArgumentGenerator::binary(size_t n) {
  std::string bytes(n, '\0');
  // Each byte costs one full 64-bit draw, of which the low eight bits are kept. Taking several
  // bytes from one draw would shift the stream and change every later value of a seed.
  for (char &c : bytes) c = static_cast<char>(random_());
  return bytes;
}

std::string ArgumentGenerator::text(size_t n) {
  std::string bytes(n, ' ');
  // The 95 values run from space to '~', so the text holds printable ASCII only, without control
  // bytes or DEL.
  for (char &c : bytes) c = static_cast<char>(' ' + below(95));
  return bytes;
}

std::string ArgumentGenerator::number() {
  switch (below(4)) {
    // The random shift spreads the values over all magnitudes, where unshifted draws would nearly
    // all have 18 or 19 digits. An arithmetic shift by 60, for example, leaves a number from -8 to
    // 7.
    case 0: return std::to_string(static_cast<int64_t>(random_()) >> below(64));
    // The divisor is at least 1, and to_string writes a double with six decimals and no exponent;
    // exponent forms come from kNumbers.
    case 1: return std::to_string(static_cast<double>(static_cast<int64_t>(random_())) / (1 + random_() % 100000));
    default: return pick(kNumbers);
  }
}

std::string ArgumentGenerator::variableName() {
  switch (below(6)) {
    case 0:
    case 1: return "DRV_V" + std::to_string(1 + below(8));
    case 2: return pick(kInvalidNames);
    case 3: {
      static const size_t kLengths[] = {249, 250, 251, 252, 260, 1000, 65530};
      // This is the count-and-character constructor, so the name is one letter repeated, with no
      // DRV_ prefix.
      return std::string(kLengths[below(std::size(kLengths))], chance(50) ? 'V' : 'S');
    }
    case 4: return "DRV_O" + std::to_string(1 + below(3));
    default: {
      std::string name = chance(50) ? "DRV_" : "";
      const size_t n = 1 + below(12);
      // Without the prefix, about one name in five starts with a digit, so this branch also yields
      // names that are not valid symbols.
      for (size_t i = 0; i < n; ++i) name.push_back(static_cast<char>(chance(80) ? 'A' + below(26) : '0' + below(10)));
      return name;
    }
  }
}

std::string ArgumentGenerator::stemName() { return pick(kStemNames); }

std::string ArgumentGenerator::flagList() {
  std::string list;
  // One list in twenty has 200 to 2199 names; the others have 0 to 5.
  const size_t n = chance(5) ? 200 + below(2000) : below(6);
  for (size_t i = 0; i < n; ++i) {
    // Once the list has content a separator is always added, so names never run together. Only
    // before the first name is chance(10) drawn, which gives an occasional leading separator.
    if (!list.empty() || chance(10)) list += chance(80) ? " " : chance(50) ? "\t" : "  \t ";
    std::string name;
    // The emptiness test protects pick: below(0) returns 0, so picking from an empty pool would
    // read an element that does not exist.
    if (chance(80) && !flagNames_.empty()) name = pick(flagNames_);
    else name = chance(50) ? "NOT_A_FLAG" : text(1 + below(12));
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    if (chance(30))
      for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    list += name;
  }
  if (chance(10)) list += " ";
  return list;
}

std::string ArgumentGenerator::timeText() {
  if (chance(70)) return pick(kTimeTexts);
  std::string t;
  const size_t n = 1 + below(24);
  static const char kParts[] = "0123456789/:-. APMZE";
  // sizeof counts the terminating NUL, so 1 is subtracted to draw from the 20 visible characters
  // only.
  for (size_t i = 0; i < n; ++i) t.push_back(kParts[below(sizeof kParts - 1)]);
  return t;
}

std::string ArgumentGenerator::formulaText() {
  if (chance(70)) return pick(kFormulas);
  static const std::vector<std::string> kTokens = {"@All", "@If", "(", ")", ";", ":", "+", "-", "*", "/", "=",
                                                   "!=", "&", "|", "!", "\"a\"", "1", "Subject", "SELECT",
                                                   "FIELD", ":=", "@Text", "@Sum", "[", "]", "{", "}", " "};
  std::string f;
  const size_t n = 1 + below(40);
  // Tokens are joined without separators, so two "1" tokens become "11"; blanks appear only where
  // the " " token is drawn.
  for (size_t i = 0; i < n; ++i) f += pick(kTokens);
  return f;
}

// The thresholds are cumulative over 128 draws, so a branch's weight is its limit minus the
// previous one. A branch whose pool is empty passes its share on to the next test that holds: with
// no open or stale database IDs, draw 40 ends in the short random bytes below. Inserting a branch
// means shifting every later limit.
std::string ArgumentGenerator::value(const SessionValues &session, int depth) {
  const unsigned draw = static_cast<unsigned>(below(128));
  if (draw < 6) return "";
  if (draw < 18) return binary(length());
  if (draw < 26) return text(length());
  if (draw < 36) return number();
  if (draw < 46 && !session.openDatabaseIds.empty()) return pick(session.openDatabaseIds);
  if (draw < 50 && !session.staleDatabaseIds.empty()) return pick(session.staleDatabaseIds);
  // Mostly the 2 bytes of a database ID, otherwise one byte too few or too many.
  if (draw < 53) return binary(chance(70) ? 2 : chance(50) ? 1 : 3);
  if (draw < 59 && !session.liveNoteIds.empty()) return pick(session.liveNoteIds);
  if (draw < 62 && !session.staleNoteIds.empty()) return pick(session.staleNoteIds);
  if (draw < 64) return binary(4);
  if (draw < 70) {
    switch (below(6)) {
      case 0: return std::string(8, '\xFF');
      case 1: return std::string(8, '\0');
      case 2: return binary(16);
      case 3: return binary(28);
      case 4: return std::string(16, '\xFF');
      default: return binary(8);
    }
  }
  if (draw < 80) return variableName();
  // Only top-level arguments take this branch, because prepareNamedStems searches arguments and
  // not tail values. At greater depth these ten draws fall through to flagList.
  if (draw < 90 && depth == 0) return stemName();
  if (draw < 98) return flagList();
  if (draw < 108) return chance(60) && !session.databasePaths.empty() ? pick(session.databasePaths) : pick(kFixedPaths);
  if (draw < 113) return timeText();
  if (draw < 118) return formulaText();
  if (draw < 122) {
    // The nested value is drawn one level deeper, so it skips the stem-name branch. It pads again
    // in only 4 of 128 draws, which keeps the recursion short although no depth limit is tested.
    std::string padded = std::string(below(3), ' ') + value(session, depth + 1) + std::string(below(3), ' ');
    return padded.size() <= maxLength_ ? padded : padded.substr(0, maxLength_);
  }
  if (draw < 124) return richStream();
  if (draw < 125) {
    const std::string path = std::string(chance(50) ? 300 : 1 + below(70000), 'a') + ".nsf";
    // The cut takes the end of the path, so a path at the limit loses some or all of its ".nsf".
    return path.size() <= maxLength_ ? path : path.substr(0, maxLength_);
  }
  return binary(length());
}

// A fifth of the stems are rich-text stems and a twentieth of the rest are documents; the
// remaining 76 percent get generic tails. The two rich-text forms return early, so they never set
// the stem's own value.
PreparedStem ArgumentGenerator::stem(const std::string &name, const SessionValues &session) {
  PreparedStem stem;
  stem.name = name;
  if (chance(20)) {
    richTextStem(&stem, session);
    return stem;
  }
  if (chance(5)) {
    richTextDocument(&stem);
    return stem;
  }
  if (chance(15)) stem.value = value(session, 1);
  // One stem in ten gets the full 20 tails, the others 0 to 5. The loops below follow this number
  // whatever tail 0 claims.
  const size_t count = chance(10) ? kMaxStemTails : below(6);
  if (!chance(10)) {
    static const std::vector<std::string> kBadCounts = {"abc", "-1", "999999999", "4294967296", "", " 2 ", "1.5"};
    // Three quarters of the counts are true. Nearly all the others come from the bad list, and
    // about one in forty is random bytes.
    stem.tails.emplace_back("0", chance(75) ? std::to_string(count) : chance(90) ? pick(kBadCounts) : binary(length()));
  }
  for (size_t i = 1; i <= count; ++i) {
    // Skipping a tail also skips its nested tails, while tail 0 still counts it.
    if (chance(10)) continue;  // a missing tail
    const std::string tail = std::to_string(i);
    stem.tails.emplace_back(tail, value(session, 1));
    if (chance(25)) {
      const size_t sub = below(6);
      // The nested list repeats the stem's own layout one level down: "3.0" holds the count and
      // "3.1" onwards the values. In 30 percent of cases the count is left out.
      if (chance(70)) stem.tails.emplace_back(tail + ".0", std::to_string(sub));
      for (size_t j = 1; j <= sub; ++j) stem.tails.emplace_back(tail + "." + std::to_string(j), value(session, 1));
    }
  }
  if (chance(10)) stem.tails.emplace_back(std::to_string(count + 1), value(session, 1));  // one past the count
  return stem;
}

std::string ArgumentGenerator::richStream() {
  std::string stream;
  const size_t records = chance(5) ? 200 + below(3000) : below(30);
  // The size is tested before each record, so the last one may pass maxLength_; the final substr
  // then cuts it, possibly in the middle.
  for (size_t r = 0; r < records && stream.size() < maxLength_; ++r) {
    const uint16_t kind = pick(kRichKinds);
    const size_t body = chance(80) ? below(40) : chance(50) ? below(300) : below(70000);
    std::string record;
    // Kinds below 0x100 take the byte form in 80 percent of draws. Otherwise, and for 0x70 and the
    // 0xFF.. kinds in every draw, a four-byte header of two 16-bit words is written.
    if (kind < 0x100 && chance(80) && kind != 0x70) {
      // Byte form for the byte-form kinds (0x95, 0x99, 0x9D are long form).
      const bool longForm = kind == 0x95 || kind == 0x99 || kind == 0x9D;
      // The length includes the header. In the short form it must fit one byte, and body % 254
      // keeps it between 2 and 255: a body of 300 gives 46, so the length is 48.
      const size_t length = (longForm ? 6 : 2) + (longForm ? body : body % 254);
      if (longForm) {
        // The braces choose the initializer-list constructor and give two characters, the kind and
        // a zero byte. Parentheses would be read as a repeat count and a character.
        record = std::string{static_cast<char>(kind), 0};
        // The four length bytes go out lowest first, so 300 is written as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(length >> (8 * i)));
      } else {
        record = std::string{static_cast<char>(kind), static_cast<char>(length)};
      }
      record += binary(length - record.size());
    } else {
      // The remainder is at most 65531, so with the 4 header bytes the length never exceeds 65535
      // and fits its word. A body of 69999 becomes 4467 and the length 4471.
      const size_t length = 4 + (body % 65532);
      record = std::string{static_cast<char>(kind), static_cast<char>(kind >> 8), static_cast<char>(length),
                           static_cast<char>(length >> 8)};
      record += binary(length - 4);
    }
    if (chance(5)) record[2 + below(record.size() - 2)] = static_cast<char>(random_());  // a hostile length or field
    // The pad byte is not counted in the record's length field. One odd record in twenty stays
    // unpadded, which puts the next record's start on the other parity.
    if (record.size() % 2 != 0 && chance(95)) record.push_back('\0');
    stream += record;
  }
  // The new size is always smaller than the old one and may be zero.
  if (chance(10) && !stream.empty()) stream.resize(below(stream.size()));  // cut anywhere
  return stream.size() <= maxLength_ ? stream : stream.substr(0, maxLength_);
}

std::string ArgumentGenerator::richTail(size_t element, size_t tail, const SessionValues &session) {
  const std::vector<std::string> &tails = kRichElements[element].tails;
  // Tails count from 1. Tail 0 and tails past the element's list have no described kind, so they
  // take any value, as do 8 percent of the described ones.
  if (tail == 0 || tail > tails.size() || chance(8)) return value(session, 1);
  const std::string &kind = tails[tail - 1];
  switch (kind[0]) {
    case 'N': return chance(70) ? std::to_string(below(chance(80) ? 100 : 70000)) : number();
    case 'S': return chance(50) ? std::to_string(below(21)) : number();
    // pick returns a reference into the temporary vector. That holds because the conditional
    // copies the string before the vector is destroyed at the end of the full expression.
    case 'D': return chance(80) ? pick(std::vector<std::string>{"1", "1.5", "2", "1.0", "2.0"}) : number();
    case '8': return chance(85) ? binary(8) : binary(below(17));
    case 'R': return chance(85) ? richStream() : binary(length());
    case 'M': return chance(50) ? formulaText() : chance(50) ? binary(below(200)) : "";
    case 'T': return chance(70) ? text(pick(kRichTextLengths)) : value(session, 1);
    case 'F': {
      const std::string label = kind.substr(1);
      for (const FlagTable *table : allFlagTables()) {
        // Tables without a label are skipped before the comparison, and tables without entries
        // because there would be nothing to index below. The first match ends the search.
        if (table->richTextLabel == nullptr || label != table->richTextLabel || table->entries.empty()) continue;
        std::string list;
        // Four lists in five have one name; the others have 0 to 3, so the list may be empty or
        // repeat a name.
        for (size_t n = chance(80) ? 1 : below(4); n > 0; --n) {
          if (!list.empty()) list += " ";
          list += table->entries[below(table->entries.size())].name;
        }
        if (chance(10)) list = "0";
        return list;
      }
      // Reached only when no table with entries carries the label.
      return chance(50) ? std::to_string(below(256)) : flagList();
    }
    default: return value(session, 1);
  }
}

void ArgumentGenerator::richTextStem(PreparedStem *stem, const SessionValues &session) {
  const size_t count = chance(5) ? 100 + below(2000) : below(12);
  // The count is written before any element is dropped, so it can exceed the number of elements
  // present.
  stem->tails.emplace_back("0", chance(90) ? std::to_string(count) : number());
  // Half the stems are paragraphs in the order the basic level accepts
  // (P_REF, then a text run), so that their tails are what is refused.
  const bool ordered = chance(50);
  for (size_t i = 1; i <= count; ++i) {
    const std::string element = std::to_string(i);
    if (chance(3)) continue;  // a missing element
    // Odd positions take index 1 (P_REF) and even ones index 2 (P_TEXT). Even in an ordered stem,
    // 15 percent of the elements are drawn from the whole table.
    const size_t e = ordered && chance(85) ? (i % 2 == 1 ? 1 : 2) : below(kRichElements.size());
    std::string name = kRichElements[e].name;
    if (chance(20))
      for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the name is replaced; e still selects the tails, so an unknown element carries those of
    // a real one.
    if (chance(3)) name = chance(50) ? "PARAGRAPH" : text(1 + below(10));
    stem->tails.emplace_back(element, name);
    const size_t tails = kRichElements[e].tails.size();
    // chance(10) is drawn at every test of the condition, but it matters only when t is tails + 1.
    // TABLEEND, with no tails, thus gets a tail 1 in one case of ten. Drawing it once before the
    // loop would change what a seed produces.
    for (size_t t = 1; t <= tails + (chance(10) ? 1 : 0); ++t) {
      if (chance(15)) continue;  // an absent tail: its default, or a refusal
      stem->tails.emplace_back(element + "." + std::to_string(t), richTail(e, t, session));
    }
    // The name is a C string, so one side is made a std::string to compare characters instead of
    // addresses. The table's name is tested, which keeps the tab list for lowercased or replaced
    // names too.
    if (kRichElements[e].name == std::string("P_DEF") && chance(50)) {
      const size_t tabs = chance(90) ? below(21) : 21 + below(100);
      stem->tails.emplace_back(element + ".9.0", std::to_string(tabs));
      // At most 25 positions are written, so a count of 100 leaves at least 75 of them unset.
      for (size_t j = 1; j <= tabs && j <= 25; ++j)
        if (chance(80)) stem->tails.emplace_back(element + ".9." + std::to_string(j), richTail(e, 9, session));
    }
    if (kRichElements[e].name == std::string("FONTTABLE")) {
      const size_t fonts = below(5);
      if (chance(90)) stem->tails.emplace_back(element + ".0", std::to_string(fonts));
      // Fonts add a level to the tail: element 3, font 2, field 1 is "3.2.1". Each field is
      // dropped in 15 percent of cases, independently of the others.
      for (size_t j = 1; j <= fonts; ++j)
        for (size_t k = 1; k <= 4; ++k)
          if (chance(85))
            stem->tails.emplace_back(element + "." + std::to_string(j) + "." + std::to_string(k),
                                     k == 1 && chance(60) ? std::to_string(5 + below(250)) : richTail(e, k, session));
    }
  }
}

void ArgumentGenerator::richTextDocument(PreparedStem *stem) {
  // A DocWrite stem with rich-text entries whose values are record streams.
  const size_t entries = 1 + below(3);
  // Everything is placed under tail 2, with one to three entries and a count that is always true.
  stem->tails.emplace_back("2.0", std::to_string(entries));
  for (size_t i = 1; i <= entries; ++i) {
    const std::string entry = "2." + std::to_string(i);
    stem->tails.emplace_back(entry + ".1", chance(90) ? "Body" + std::to_string(i) : text(pick(kRichTextLengths)));
    stem->tails.emplace_back(entry + ".2", chance(90) ? "TYPE_RICHTEXT" : "TYPE_COMPOSITE");
    stem->tails.emplace_back(entry + ".3", richStream());
    if (chance(50)) stem->tails.emplace_back(entry + ".4", chance(50) ? "FIELD_SIGN" : "FIELD_SUMMARY FIELD_PROTECTED");
    stem->tails.emplace_back(entry + ".5", chance(80) ? "ADD" : "UPDATE");
  }
}

GeneratedCall ArgumentGenerator::nextCall(const SessionValues &session) {
  GeneratedCall call;
  // The first arm keeps most calls at 0 to 6 arguments; the second spreads the rest evenly over 0
  // to 25.
  const size_t count = chance(60) ? below(7) : below(kMaxArguments + 1);
  for (size_t i = 0; i < count; ++i) {
    Argument argument;
    if (chance(8)) argument.omitted = true;
    else argument.bytes = value(session, 0);
    call.arguments.push_back(std::move(argument));
  }
  // This must follow the loop, since the stems are chosen by searching the finished arguments.
  prepareNamedStems(&call, session);
  return call;
}

void ArgumentGenerator::prepareNamedStems(GeneratedCall *call, const SessionValues &session) {
  // mutate passes a copy of its parent, whose stems would otherwise remain beside the new ones.
  call->stems.clear();
  for (const std::string &name : kStemNames) {
    bool named = false;
    // The search finds a name anywhere in the bytes, so "DRV_S1.5" counts as naming DRV_S1. The
    // omitted flag is not considered: an argument that mutate switched off keeps its bytes and
    // still counts.
    for (const Argument &a : call->arguments) named = named || a.bytes.find(name) != std::string::npos;
    if (named || chance(5)) call->stems.push_back(stem(name, session));
  }
}

GeneratedCall ArgumentGenerator::mutate(const GeneratedCall &parent, const SessionValues &session) {
  GeneratedCall call = parent;
  const size_t changes = 1 + below(3);
  bool namesChanged = false;
  for (size_t c = 0; c < changes; ++c) {
    std::vector<Argument> &arguments = call.arguments;
    const unsigned kind = static_cast<unsigned>(below(10));
    // An empty call always gains an argument, whatever kind was drawn, so the branches below can
    // index and erase without a check of their own. With 25 arguments, kind 0 falls through to the
    // last branch and redraws one instead.
    if (arguments.empty() || (kind == 0 && arguments.size() < kMaxArguments)) {
      arguments.insert(arguments.begin() + static_cast<long>(below(arguments.size() + 1)),
                       Argument{false, value(session, 0)});
      namesChanged = true;
    } else if (kind == 1) {
      arguments.erase(arguments.begin() + static_cast<long>(below(arguments.size())));
      namesChanged = true;
    } else if (kind == 2) {
      Argument &a = arguments[below(arguments.size())];
      // The bytes are kept, so a second toggle restores the argument as it was.
      a.omitted = !a.omitted;
    } else if (kind == 3) {
      Argument &a = arguments[below(arguments.size())];
      // The same position may be hit twice. namesChanged stays false, so the parent's stems are
      // kept even if a stem name was damaged here.
      if (!a.bytes.empty())
        for (size_t n = 1 + below(4); n > 0; --n) a.bytes[below(a.bytes.size())] = static_cast<char>(random_());
      a.omitted = false;
    } else if (kind == 4) {
      // The arguments stay as they are; only the stems are drawn again.
      namesChanged = true;
    } else {
      Argument &a = arguments[below(arguments.size())];
      a.omitted = false;
      a.bytes = value(session, 0);
      namesChanged = true;
    }
  }
  // Redrawing once after all changes lets the stems match the final arguments.
  if (namesChanged) prepareNamedStems(&call, session);
  return call;
}

}  // namespace talvorin::robustness
