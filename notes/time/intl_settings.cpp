// OSGetIntlSettings: US defaults, then the system locale (nl_langinfo_l on a
// locale made from LC_ALL / LC_<category> / LANG), then NOTES.INI variables,
// then the local zone. Reading an INTLFORMAT for the text conversions is here
// too; the conversions are text_output.cpp's and text_input.cpp's.
#include "notes/time/intl_settings.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "notes/api/runtime.h"
#include "notes/time/zones.h"
#include "notes/core/text.h"

namespace notesrt::td {

namespace {

// A text field of INTLFORMAT by its place and size (size - 1 characters fit).
struct TextField {
  // Counted in bytes from the start of INTLFORMAT; fieldAt and fieldText add it to the structure's
  // address.
  size_t offset;
  size_t size;
};
// Takes place and size from the member itself, so the tables below stay right when the structure's
// layout changes.
#define INTL_FIELD(member) TextField{offsetof(INTLFORMAT, member), sizeof(INTLFORMAT::member)}

char *fieldAt(INTLFORMAT *intl, TextField field) { return reinterpret_cast<char *>(intl) + field.offset; }
std::string fieldText(const INTLFORMAT &intl, TextField field) {
  // The length is capped at the field's size, so a field filled by a caller without a terminating
  // zero is not read past its end.
  const char *start = reinterpret_cast<const char *>(&intl) + field.offset;
  return std::string(start, strnlen(start, field.size));
}

// Stores text when it fits; false (nothing stored) when it does not or is empty.
bool storeText(INTLFORMAT *intl, TextField field, const std::string &text) {
  // A text as long as the field is refused too, since the terminating zero needs the last byte.
  if (text.empty() || text.size() >= field.size) return false;
  char *target = fieldAt(intl, field);
  // Clearing the whole field ends the new text and removes the tail of a longer earlier one.
  std::memset(target, 0, field.size);
  std::memcpy(target, text.data(), text.size());
  return true;
}

void setFlag(INTLFORMAT *intl, WORD flag, bool on) {
  intl->Flags = static_cast<WORD>(on ? intl->Flags | flag : intl->Flags & ~flag);
}

struct DateOrderName {
  const char *name;
  WORD flag;
};
constexpr DateOrderName kDateOrders[] = {{"DMY", kDateDMY}, {"MDY", kDateMDY}, {"YMD", kDateYMD}};

// The old order bit is cleared before the new one is set; otherwise two orders would stand side by
// side and presentationOf would take the first in its table.
void setDateOrder(INTLFORMAT *intl, WORD flag) { intl->Flags = static_cast<WORD>((intl->Flags & ~kDateOrderMask) | flag); }

// NOTES.INI variables that set a text field.
struct IniText {
  const char *name;
  TextField field;
};
const IniText kIniTexts[] = {
    {"AMString", INTL_FIELD(AMString)},
    {"CurrencySymbol", INTL_FIELD(CurrencyString)},
    {"DateSeparator", INTL_FIELD(DateString)},
    {"DecimalSeparator", INTL_FIELD(DecimalString)},
    {"PMString", INTL_FIELD(PMString)},
    {"ThousandSeparator", INTL_FIELD(ThousandString)},
    {"TimeSeparator", INTL_FIELD(TimeString)},
    {"TodayString", INTL_FIELD(TodayString)},
    {"TomorrowString", INTL_FIELD(TomorrowString)},
    {"YesterdayString", INTL_FIELD(YesterdayString)},
};

// NOTES.INI variables that set a flag (1/0, yes/no, true/false, on/off).
struct IniFlag {
  const char *name;
  WORD flag;
};
constexpr IniFlag kIniFlags[] = {
    {"Clock24", kClock24Hour},
    {"CurrencySpace", kCurrencySpace},
    {"CurrencySuffix", kCurrencySuffix},
    {"NumberLeadingZero", kNumberLeadingZero},
};

struct BooleanWord {
  const char *word;
  bool value;
};
constexpr BooleanWord kBooleanWords[] = {{"0", false}, {"1", true},     {"false", false}, {"no", false},
                                         {"off", false}, {"on", true}, {"true", true},    {"yes", true}};

// Compares without regard to case. An unknown word leaves *value alone and gives false, so the
// caller keeps the flag it had.
bool parseBoolean(const std::string &text, bool *value) {
  for (const BooleanWord &word : kBooleanWords)
    if (strcasecmp(word.word, text.c_str()) == 0) return *value = word.value, true;
  return false;
}

// Owns a locale_t.
class OwnedLocale {
 public:
  // The mask limits loading to one category. newlocale gives 0 for a name the system does not
  // have, which valid() reports.
  OwnedLocale(int mask, const std::string &name) : locale_(newlocale(mask, name.c_str(), static_cast<locale_t>(0))) {}
  ~OwnedLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  // A copy would hold the same locale_t, and both destructors would free it.
  OwnedLocale(const OwnedLocale &) = delete;
  OwnedLocale &operator=(const OwnedLocale &) = delete;
  bool valid() const { return locale_ != static_cast<locale_t>(0); }
  // REQUIRES: valid(). The text belongs to the locale, so use it before this object goes away.
  const char *item(nl_item which) const { return nl_langinfo_l(which, locale_); }

 private:
  locale_t locale_;
};

// The locale name a category takes from the environment; "" for the C locale.
std::string localeNameFor(const char *categoryVariable) {
  // The first variable that is set and not empty decides, even when it names the C locale:
  // LC_ALL=C gives "" although LANG may be de_DE.
  for (const char *variable : {"LC_ALL", categoryVariable, "LANG"}) {
    const char *value = getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string name(value);
    // "" makes currentIntlSettings skip the category, so the C locale keeps the US defaults.
    // "C.UTF-8" is caught by its prefix.
    if (name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return "";
    return name;
  }
  return "";
}

// These items hold a number in their first byte, not digits as text: a byte of 2 means two. 127
// (CHAR_MAX where char is signed) marks a value the locale does not specify.
int firstByteOrUnknown(const char *item) {
  if (item == nullptr || static_cast<unsigned char>(item[0]) == 127 || item[0] < 0) return -1;
  return item[0];
}

// The conversions of a strftime format in order ('d', 'm', 'y'; 'H', 'I',
// 'M', 'S', 'p'), with the texts between them; composite ones expanded.
struct FormatShape {
  std::string letters;
  std::vector<std::string> separators;  // separators[i] precedes letters[i + 1]
  // The one separator between the first n conversions, or "" when they differ.
  std::string commonSeparator(size_t n) const {
    // With fewer than two conversions there is no separators[0] to return.
    if (letters.size() < n || n < 2) return "";
    // n conversions have n - 1 separators between them: for n = 3 only separators[1] is compared
    // with the first, for n = 2 nothing is.
    for (size_t i = 1; i + 1 < n; ++i)
      if (separators[i] != separators[0]) return "";
    return separators[0];
  }
};

// Works in two passes: composites are written out first, so "%T" becomes "%H:%M:%S", then the
// result is split into letters and the texts between. "%d.%m.%Y" gives "dmy" with "." twice.
FormatShape shapeOf(const char *format) {
  struct Composite {
    char letter;
    const char *expansion;
  };
  static constexpr Composite kComposites[] = {{'D', "%m/%d/%y"}, {'F', "%Y-%m-%d"}, {'R', "%H:%M"},
                                              {'T', "%H:%M:%S"}, {'r', "%I:%M:%S %p"}};
  static constexpr struct {
    char from, to;
  } kLetters[] = {{'d', 'd'}, {'e', 'd'}, {'m', 'm'}, {'y', 'y'}, {'Y', 'y'}, {'H', 'H'},
                  {'k', 'H'}, {'I', 'I'}, {'l', 'I'}, {'M', 'M'}, {'S', 'S'}, {'p', 'p'}};
  std::string expanded;
  for (const char *p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] != '\0') {
      const Composite *composite = std::find_if(std::begin(kComposites), std::end(kComposites),
                                                [&](const Composite &c) { return c.letter == p[1]; });
      if (composite != std::end(kComposites)) {
        expanded += composite->expansion;
        ++p;
        continue;
      }
    }
    expanded += *p;
  }
  FormatShape shape;
  std::string between;
  for (size_t i = 0; i < expanded.size(); ++i) {
    // Ordinary characters, and a lone % at the very end, count as text between conversions.
    if (expanded[i] != '%' || i + 1 >= expanded.size()) {
      between += expanded[i];
      continue;
    }
    char letter = expanded[++i];
    // Skips modifiers and padding flags, so "%-d" reads as 'd' and "%Ey" as 'y'.
    while ((letter == 'E' || letter == 'O' || letter == '-' || letter == '_' || letter == '0') && i + 1 < expanded.size())
      letter = expanded[++i];
    const auto known = std::find_if(std::begin(kLetters), std::end(kLetters), [&](const auto &l) { return l.from == letter; });
    // A conversion not in the table leaves no letter, and between is kept, so the texts on both
    // sides of it run together into one separator.
    if (known == std::end(kLetters)) continue;
    // Text before the first conversion separates nothing and is dropped; text after the last one
    // is never pushed.
    if (!shape.letters.empty()) shape.separators.push_back(between);
    shape.letters += known->to;
    between.clear();
  }
  return shape;
}

// Takes only formats of exactly three conversions with day, month and year once each. "%d %b %Y"
// has no letter for %b, so it yields "dy" and changes nothing.
void applyDateFormat(const char *format, INTLFORMAT *intl) {
  const FormatShape shape = shapeOf(format);
  std::string order;
  for (char letter : shape.letters)
    if ((letter == 'd' || letter == 'm' || letter == 'y') && order.find(letter) == std::string::npos) order += letter;
  static constexpr struct {
    const char *letters;
    WORD flag;
  } kOrders[] = {{"mdy", kDateMDY}, {"dmy", kDateDMY}, {"ymd", kDateYMD}};
  if (shape.letters.size() != 3) return;
  for (const auto &candidate : kOrders) {
    // The separator is stored as part of the test, so the order changes only when the separator
    // was usable too. "%d/%m-%Y" has no common separator and leaves both fields as they were.
    if (order == candidate.letters && storeText(intl, INTL_FIELD(DateString), std::string(trimBlanks(shape.commonSeparator(3))))) {
      setDateOrder(intl, candidate.flag);
      return;
    }
  }
}

void applyTimeFormat(const char *format, INTLFORMAT *intl) {
  const FormatShape shape = shapeOf(format);
  // The format must begin with the hour followed by the minutes; anything else leaves separator
  // and clock alone.
  if (shape.letters.size() < 2 || (shape.letters[0] != 'H' && shape.letters[0] != 'I') || shape.letters[1] != 'M') return;
  // Only the clock's own parts must share a separator: in "%I:%M:%S %p" the blank before %p is not
  // compared with the colons.
  const size_t clockParts = shape.letters.size() > 2 && shape.letters[2] == 'S' ? 3 : 2;
  if (!storeText(intl, INTL_FIELD(TimeString), shape.commonSeparator(clockParts))) return;
  setFlag(intl, kClock24Hour, shape.letters[0] == 'H');
}

bool known(const char *text) { return text != nullptr && *text != '\0'; }

}  // namespace

INTLFORMAT usDefaultIntl() {
  INTLFORMAT intl;
  // Also gives zone 0 and clears any padding, since OSGetIntlSettings copies the structure out as
  // raw bytes.
  std::memset(&intl, 0, sizeof intl);
  intl.Flags = kDateMDY | kNumberLeadingZero;
  intl.CurrencyDigits = 2;
  intl.Length = sizeof(INTLFORMAT);
  static constexpr struct {
    TextField field;
    const char *text;
  } kDefaults[] = {
      {INTL_FIELD(AMString), "AM"},          {INTL_FIELD(PMString), "PM"},           {INTL_FIELD(CurrencyString), "$"},
      {INTL_FIELD(ThousandString), ","},     {INTL_FIELD(DecimalString), "."},       {INTL_FIELD(DateString), "/"},
      {INTL_FIELD(TimeString), ":"},         {INTL_FIELD(YesterdayString), "Yesterday"},
      {INTL_FIELD(TodayString), "Today"},    {INTL_FIELD(TomorrowString), "Tomorrow"},
  };
  for (const auto &entry : kDefaults) storeText(&intl, entry.field, entry.text);
  return intl;
}

void applyLocaleStrings(const LocaleStrings &locale, INTLFORMAT *intl) {
  if (known(locale.dateFormat)) applyDateFormat(locale.dateFormat, intl);
  if (known(locale.timeFormat)) applyTimeFormat(locale.timeFormat, intl);
  if (known(locale.am) && known(locale.pm)) {
    // Both strings go into a copy first, so AM and PM are replaced together or not at all. A PM
    // too long for its field would otherwise leave the locale's AM beside the earlier PM.
    INTLFORMAT trial = *intl;
    if (storeText(&trial, INTL_FIELD(AMString), locale.am) && storeText(&trial, INTL_FIELD(PMString), locale.pm))
      *intl = trial;
  }
  if (known(locale.radix)) storeText(intl, INTL_FIELD(DecimalString), locale.radix);
  // Unlike the other strings, an empty one counts here: it says the locale has no thousands
  // separator and clears the field. Only null means not known.
  if (locale.thousands != nullptr) {
    if (*locale.thousands == '\0') std::memset(intl->ThousandString, 0, sizeof intl->ThousandString);
    else storeText(intl, INTL_FIELD(ThousandString), locale.thousands);
  }
  // The first character gives the symbol's place: "+kr" stores "kr" and sets the suffix flag, "-$"
  // stores "$" and clears it. known() must come first, because strchr would also find the
  // terminating zero of an empty string.
  if (known(locale.currency) && std::strchr("-+.", locale.currency[0]) != nullptr &&
      storeText(intl, INTL_FIELD(CurrencyString), locale.currency + 1))
    setFlag(intl, kCurrencySuffix, locale.currency[0] == '+');
  // The range test also turns away -1, which leaves the digits set before.
  if (locale.currencyDigits >= 0 && locale.currencyDigits <= 9) intl->CurrencyDigits = static_cast<BYTE>(locale.currencyDigits);
  // Only 1 sets the flag; 0 and 2 clear it.
  if (locale.currencySpace >= 0) setFlag(intl, kCurrencySpace, locale.currencySpace == 1);
}

void applyNotesIniSettings(const NotesIni &ini, INTLFORMAT *intl) {
  std::string value;
  bool found = false;
  // Each call reuses value, so a result has to be used before the next lookup. A failed read and a
  // missing variable are treated alike: the field keeps its setting.
  auto get = [&](const char *name) { return ini.get(name, &value, &found) == NOERROR && found; };
  if (get("DateOrder")) {
    for (const DateOrderName &order : kDateOrders)
      if (strcasecmp(order.name, std::string(trimBlanks(value)).c_str()) == 0) setDateOrder(intl, order.flag);
  }
  // Texts are stored as read, without the trimming the other variables get; an empty or overlong
  // one is refused by storeText.
  for (const IniText &text : kIniTexts)
    if (get(text.name)) storeText(intl, text.field, value);
  bool on = false;
  for (const IniFlag &flag : kIniFlags)
    if (get(flag.name) && parseBoolean(std::string(trimBlanks(value)), &on)) setFlag(intl, flag.flag, on);
  if (get("CurrencyDigits")) {
    const std::string digits(trimBlanks(value));
    // Exactly one digit is accepted: "3" gives 3, while "12" and "-1" change nothing.
    if (digits.size() == 1 && std::isdigit(static_cast<unsigned char>(digits[0])))
      intl->CurrencyDigits = static_cast<BYTE>(digits[0] - '0');
  }
}

// Each layer overwrites only what it knows, so the order of the steps is the order of precedence,
// and a locale or variable that cannot be used leaves the layer below visible.
INTLFORMAT currentIntlSettings() {
  INTLFORMAT intl = usDefaultIntl();
  static constexpr struct {
    int mask;
    const char *variable;
  } kCategories[] = {{LC_TIME_MASK, "LC_TIME"}, {LC_NUMERIC_MASK, "LC_NUMERIC"}, {LC_MONETARY_MASK, "LC_MONETARY"}};
  // Every category gets its own locale, so German dates can stand beside US numbers when LC_TIME
  // and LC_NUMERIC differ.
  for (const auto &category : kCategories) {
    const std::string name = localeNameFor(category.variable);
    if (name.empty()) continue;
    const OwnedLocale locale(category.mask, name);
    if (!locale.valid()) continue;
    // Made anew for each category: the members not filled below stay null or -1, and
    // applyLocaleStrings passes over them.
    LocaleStrings strings;
    if (category.mask == LC_TIME_MASK) {
      strings.dateFormat = locale.item(D_FMT);
      strings.timeFormat = locale.item(T_FMT);
      strings.am = locale.item(AM_STR);
      strings.pm = locale.item(PM_STR);
    } else if (category.mask == LC_NUMERIC_MASK) {
      strings.radix = locale.item(RADIXCHAR);
      strings.thousands = locale.item(THOUSEP);
    } else {
      strings.currency = locale.item(CRNCYSTR);
      strings.currencyDigits = firstByteOrUnknown(locale.item(FRAC_DIGITS));
      strings.currencySpace = firstByteOrUnknown(locale.item(P_SEP_BY_SPACE));
    }
    // Has to run inside the loop, while locale still owns the texts that strings points to.
    applyLocaleStrings(strings, &intl);
  }
  // NOTES.INI: the runtime's once started; before that, the one its rules
  // find, when it exists (nothing is created for a read).
  char path[MAXPATH];
  std::string iniPath;
  if (OSGetNotesIniPath(path) == NOERROR) iniPath = path;
  else {
    struct stat info{};
    iniPath = locateNotesIni();
    if (stat(iniPath.c_str(), &info) != 0) iniPath.clear();
  }
  if (!iniPath.empty()) applyNotesIniSettings(NotesIni(iniPath), &intl);

  const time_t now = time(nullptr);
  const ZoneInstant local = localZoneAt(now);
  intl.TimeZone = static_cast<int16_t>(timeFieldFromZone(local.zone.standardSeconds));
  struct tm parts{};
  localtime_r(&now, &parts);
  // The question is put for the whole current year (tm_year counts from 1900), so the flag does
  // not say whether daylight saving is in force today.
  setFlag(&intl, kDaylightSavings, localZoneObservesDaylight(parts.tm_year + 1900));
  return intl;
}

Presentation presentationOf(const INTLFORMAT &intl) {
  Presentation p;
  static constexpr struct {
    WORD flag;
    Presentation::Order order;
  } kOrders[] = {{kDateMDY, Presentation::Order::MDY}, {kDateDMY, Presentation::Order::DMY}, {kDateYMD, Presentation::Order::YMD}};
  // When a caller has set several order bits, the first in the table wins; with none set the order
  // stays MDY.
  for (const auto &entry : kOrders) {
    if ((intl.Flags & entry.flag) != 0) {
      p.order = entry.order;
      break;
    }
  }
  // A separator holding a digit could not be told from the numbers around it, so the default
  // stays.
  auto separator = [&](TextField field, std::string *target) {
    const std::string text = fieldText(intl, field);
    if (!text.empty() && std::none_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      *target = text;
  };
  separator(INTL_FIELD(DateString), &p.dateSeparator);
  separator(INTL_FIELD(TimeString), &p.timeSeparator);
  separator(INTL_FIELD(DecimalString), &p.decimalSeparator);
  p.am = fieldText(intl, INTL_FIELD(AMString));
  p.pm = fieldText(intl, INTL_FIELD(PMString));
  p.clock24 = (intl.Flags & kClock24Hour) != 0 || p.am.empty() || p.pm.empty() || strcasecmp(p.am.c_str(), p.pm.c_str()) == 0;
  auto word = [&](TextField field, std::string *target) {
    const std::string text = fieldText(intl, field);
    if (!text.empty()) *target = text;
  };
  word(INTL_FIELD(YesterdayString), &p.yesterday);
  word(INTL_FIELD(TodayString), &p.today);
  word(INTL_FIELD(TomorrowString), &p.tomorrow);
  return p;
}

}  // namespace notesrt::td

NOTESAPI void OSGetIntlSettings(INTLFORMAT *buffer, WORD bufferLength) {
  if (buffer == nullptr || bufferLength == 0) return;
  INTLFORMAT settings;
  // The function has no status to return and exceptions must not reach a C caller, so a failure
  // yields the US defaults.
  try {
    settings = notesrt::td::currentIntlSettings();
  } catch (...) {
    settings = notesrt::td::usDefaultIntl();
  }
  // A shorter buffer gets the leading bytes of the structure; in a longer one the bytes past it
  // are left untouched.
  std::memcpy(buffer, &settings, std::min<size_t>(bufferLength, sizeof settings));
}
