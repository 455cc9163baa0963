// Text to TIMEDATEs: a date (numbers in the date order, or a day word), a
// time (12- or 24-hour), a zone, in that order; pairs split at " - ". A text
// that names no time-date is a status, never a guess. The forms this reads
// are those text_output.cpp writes plus what users commonly type.
#include <time.h>

#include <cctype>

#include "notes/api/status.h"
#include "notes/time/calendar.h"
#include "notes/time/local_time.h"
#include "notes/time/time_text.h"
#include "notes/core/text.h"

namespace notesrt::td {

namespace {

// Plain ASCII comparison, whatever the locale, so subtracting '0' in Scanner::number gives the
// digit's value.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters: isalpha is undefined for a negative char, which bytes above 127 are where char
// is signed.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A cursor over text it doesn't own; the views it returns point into the caller's text and live no
// longer than that. The scan functions below share one Scanner and take turns moving it.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ >= text_.size(); }
  size_t position() const { return pos_; }
  void rewind(size_t position) { pos_ = position; }
  // Past the end this gives '\0', which is no digit, letter or blank, so callers can look ahead
  // without testing atEnd first.
  char peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  bool skipBlanks() {
    const size_t start = pos_;
    while (!atEnd() && isBlank(text_[pos_])) ++pos_;
    return pos_ > start;
  }
  // All the digits here; returns how many (0: none). Values beyond 9 digits saturate.
  int number(int *value) {
    int count = 0;
    long long result = 0;
    while (!atEnd() && isDigit(text_[pos_])) {
      // Growth stops once the result reaches ten digits, but the rest are still consumed and
      // counted: "12345678901" gives 1000000000 and a count of 11. Callers judge a number's length
      // by that count, leading zeros included.
      if (result < 1000000000) result = result * 10 + (text_[pos_] - '0');
      ++pos_;
      ++count;
    }
    *value = static_cast<int>(result < 1000000000 ? result : 1000000000);
    return count;
  }
  bool take(std::string_view literal) {
    // An empty literal is refused because separators come from the settings: an empty one would
    // match everywhere without moving, and callers take an empty separator to mean that none was
    // found.
    if (literal.empty() || text_.substr(pos_, literal.size()) != literal) return false;
    pos_ += literal.size();
    return true;
  }
  // A word without regard to case, not followed by a letter.
  bool takeWord(std::string_view word) {
    if (word.empty() || !equalIgnoringCase(text_.substr(pos_, word.size()), word)) return false;
    const size_t end = pos_ + word.size();
    // "Todays" is not "Today". A word that itself ends in a non-letter, such as "p.m.", skips this
    // test.
    if (end < text_.size() && isLetter(text_[end]) && isLetter(word.back())) return false;
    pos_ = end;
    return true;
  }
  template <typename Predicate>
  std::string_view takeWhile(Predicate predicate) {
    const size_t start = pos_;
    while (!atEnd() && predicate(text_[pos_])) ++pos_;
    return since(start);
  }
  std::string_view since(size_t start) const { return text_.substr(start, pos_ - start); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// None: the text is not of this form and the scanner stands where it began, so another form can be
// tried. Bad: the form was recognized but its values are wrong, and the scanner may stand
// anywhere.
enum class Outcome { None, Ok, Bad };

// Two-digit (and one-digit) years fall in 1950-2049.
int fullYear(int value, int digits) { return digits <= 2 ? (value < 50 ? 2000 + value : 1900 + value) : value; }

Outcome scanDayWord(Scanner &scanner, const Presentation &intl, const Today &today, Fields *date) {
  // The settings' words are tried first; the English ones are read whatever the settings'
  // language.
  const struct {
    std::string_view word;
    int offset;
  } kWords[] = {{intl.yesterday, -1}, {intl.today, 0}, {intl.tomorrow, 1},
                {"Yesterday", -1},    {"Today", 0},    {"Tomorrow", 1}};
  for (const auto &entry : kWords) {
    if (!scanner.takeWord(entry.word)) continue;
    // Going through day numbers carries over month and year ends: "Yesterday" on 1 March 2024
    // gives 29 February 2024.
    const CivilDate day = civilFromDays(daysFromCivil(today.year, today.month, today.day) + entry.offset);
    date->year = day.year;
    date->month = day.month;
    date->day = day.day;
    return Outcome::Ok;
  }
  return Outcome::None;
}

// Where day, month and year stand in three numbers of each date order.
struct Positions {
  int day, month, year;
};
// Indexed by the numeric value of Presentation::Order, so the rows must keep that enum's order.
constexpr Positions kPositions[] = {{1, 0, 2} /* MDY */, {0, 1, 2} /* DMY */, {2, 1, 0} /* YMD */};

Outcome scanNumericDate(Scanner &scanner, const Presentation &intl, const Today &today, Fields *date) {
  const size_t start = scanner.position();
  int value[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  if ((digits[0] = scanner.number(&value[0])) == 0) return Outcome::None;
  // The settings' separator, or a common one that is not the time separator.
  std::string_view separator;
  for (std::string_view candidate : {std::string_view(intl.dateSeparator), std::string_view("/"),
                                     std::string_view("-"), std::string_view(".")}) {
    // With "." as the time separator and "/" for dates, "10.30" is left to scanTime. If the
    // settings use "." for both, the date scan claims it first.
    if ((candidate == intl.dateSeparator || candidate != intl.timeSeparator) && scanner.take(candidate)) {
      separator = candidate;
      break;
    }
  }
  // A lone number, or one followed by something else as in "10:30", may still be a time, so
  // everything is given back.
  if (separator.empty() || (digits[1] = scanner.number(&value[1])) == 0) {
    scanner.rewind(start);
    return Outcome::None;
  }
  int count = 2;
  // The second separator must equal the first. In "1/2-24" only "1/2" is taken, and the caller
  // then rejects the rest as extra text.
  if (scanner.take(separator)) {
    if ((digits[2] = scanner.number(&value[2])) == 0) return Outcome::Bad;
    count = 3;
    if (scanner.take(separator)) return Outcome::Bad;
  }
  auto dayOrMonth = [&](int i) { return digits[i] >= 1 && digits[i] <= 2; };
  auto year = [&](int i) { return digits[i] == 1 || digits[i] == 2 || digits[i] == 4; };
  if (count == 3) {
    // A leading four-digit year is year-month-day whatever the order.
    const Positions &at = kPositions[static_cast<int>(digits[0] > 2 ? Presentation::Order::YMD : intl.order)];
    if (!dayOrMonth(at.day) || !dayOrMonth(at.month) || !year(at.year)) return Outcome::Bad;
    *date = Fields{};
    date->day = value[at.day];
    date->month = value[at.month];
    // The digit count decides, not the value: "49" becomes 2049, "0049" stays year 49.
    date->year = fullYear(value[at.year], digits[at.year]);
  } else if (digits[0] == 4 || digits[1] == 4) {
    // A year and a month: the first of that month.
    const int yearAt = digits[0] == 4 ? 0 : 1;
    if (!dayOrMonth(1 - yearAt)) return Outcome::Bad;
    date->year = value[yearAt];
    date->month = value[1 - yearAt];
    date->day = 1;
  } else {
    // A month and a day (day first in DMY): this year.
    if (!dayOrMonth(0) || !dayOrMonth(1)) return Outcome::Bad;
    // MDY and YMD both put the month first: "3/5" is 5 March there and 3 May under DMY.
    const bool dayFirst = intl.order == Presentation::Order::DMY;
    date->day = value[dayFirst ? 0 : 1];
    date->month = value[dayFirst ? 1 : 0];
    date->year = today.year;
  }
  // Catches days such as 31 April. The fields are already written by then, so after Bad the caller
  // must clear them.
  return isValidDate(date->year, date->month, date->day) ? Outcome::Ok : Outcome::Bad;
}

Outcome scanTime(Scanner &scanner, const Presentation &intl, Fields *time) {
  const size_t start = scanner.position();
  int hour = 0, minute = 0, second = 0, hundredth = 0;
  const int hourDigits = scanner.number(&hour);
  // Three or more digits can't be an hour; this is None rather than Bad.
  if (hourDigits == 0 || hourDigits > 2) {
    scanner.rewind(start);
    return Outcome::None;
  }
  bool hasMinutes = false;
  std::string_view separator;
  for (std::string_view candidate : {std::string_view(intl.timeSeparator), std::string_view(":")}) {
    if (scanner.take(candidate)) {
      separator = candidate;
      break;
    }
  }
  if (!separator.empty()) {
    const int minuteDigits = scanner.number(&minute);
    // After a separator the text is committed to being a time, so "10:" is Bad, not None.
    if (minuteDigits == 0 || minuteDigits > 2) return Outcome::Bad;
    hasMinutes = true;
    if (scanner.take(separator)) {
      const int secondDigits = scanner.number(&second);
      if (secondDigits == 0 || secondDigits > 2) return Outcome::Bad;
      const size_t beforeFraction = scanner.position();
      // A point counts as a fraction only if a digit follows; otherwise it is given back and ends
      // up as extra text.
      if ((scanner.take(".") || scanner.take(intl.decimalSeparator)) && isDigit(scanner.peek())) {
        const int fractionDigits = scanner.number(&hundredth);
        if (fractionDigits > 2) return Outcome::Bad;
        // ".5" is 50 hundredths, ".05" is 5.
        if (fractionDigits == 1) hundredth *= 10;
      } else {
        scanner.rewind(beforeFraction);
      }
    }
  }
  const size_t beforeMarker = scanner.position();
  scanner.skipBlanks();
  int marker = -1;  // 0 AM, 1 PM
  const struct {
    std::string_view word;
    int marker;
  } kMarkers[] = {{intl.am, 0}, {intl.pm, 1}, {"AM", 0}, {"PM", 1}};
  for (const auto &entry : kMarkers) {
    if (scanner.takeWord(entry.word)) {
      marker = entry.marker;
      break;
    }
  }
  if (marker < 0) scanner.rewind(beforeMarker);
  // A bare "10" is not a time; "10 PM" is.
  if (!hasMinutes && marker < 0) {
    scanner.rewind(start);
    return Outcome::None;
  }
  if (marker >= 0) {
    if (hour < 1 || hour > 12) return Outcome::Bad;
    // 12 AM becomes 0, 12 PM stays 12, 3 PM becomes 15.
    hour = hour % 12 + (marker == 1 ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59) return Outcome::Bad;
  time->hour = hour;
  time->minute = minute;
  time->second = second;
  time->hundredth = hundredth;
  return Outcome::Ok;
}

// A zone after the time: letters ("GMT", "CEST") or an offset ("+01", "-05:00").
bool scanZone(Scanner &scanner, std::string *zone) {
  const size_t start = scanner.position();
  scanner.skipBlanks();
  std::string_view token;
  if (isLetter(scanner.peek())) {
    // Letters only: "GMT+1" yields "GMT" and leaves "+1", which parseTimeDate rejects as extra
    // text.
    token = scanner.takeWhile(isLetter);
  } else if ((scanner.peek() == '+' || scanner.peek() == '-') && isDigit(scanner.peek(1))) {
    const size_t signAt = scanner.position();
    scanner.rewind(signAt + 1);
    // Only gathers characters; whether they form an offset is for the zone parsing to decide.
    scanner.takeWhile([](char c) { return isDigit(c) || c == ':'; });
    token = scanner.since(signAt);
  }
  if (token.empty()) {
    scanner.rewind(start);
    return false;
  }
  *zone = std::string(token);
  return true;
}

// The instant local fields name in the zone a text gives: one the local zone
// itself has there (by its abbreviation, then by zone or offset), else the
// named zone (its standard or daylight time as the name says) or offset.
STATUS resolveWithZone(const Fields &fields, const std::string &zoneName, int64_t *instant, Zone *zone) {
  // The wall clock time counted as if it were GMT. It needs a complete date and time, and zoneName
  // must not be empty, which scanZone ensures.
  const int64_t wall = daysFromCivil(fields.year, fields.month, fields.day) * kHundredthsPerDay + timeOfDayOf(fields);
  const WallResolution local = resolveLocalWall(floorDiv(wall, 100), -1);
  const bool numeric = zoneName[0] == '+' || zoneName[0] == '-';
  Zone named;
  bool daylight = false;
  int offset = 0;
  bool knownName = false;
  if (numeric) {
    if (!parseNumericZone(zoneName, &offset)) return ERR_TD_BAD_ZONE;
    named = {offset, false};
    knownName = true;
  } else if ((knownName = zoneByName(zoneName, &named, &daylight))) {
    // A daylight name lies an hour ahead of its standard time: standard -18000 gives -14400, so a
    // wall time of 10:00 is 14:00 GMT.
    offset = named.standardSeconds + (daylight ? 3600 : 0);
  }
  auto take = [&](int i) {
    *instant = local.candidateSeconds[i] * 100 + floorMod(wall, 100);
    *zone = local.candidates[i].zone;
    return NOERROR;
  };
  // Abbreviations go first, so the local meaning of a name beats the table's. In a repeated hour
  // this also picks which of the two instants is meant.
  for (int i = 0; i < local.count; ++i)
    if (!numeric && equalIgnoringCase(local.candidates[i].abbreviation, zoneName)) return take(i);
  for (int i = 0; i < local.count; ++i) {
    const ZoneInstant &candidate = local.candidates[i];
    // A match here keeps the local zone in the result instead of a bare offset.
    if (numeric ? candidate.offsetSeconds == offset
                : knownName && candidate.zone == named && candidate.daylight == daylight)
      return take(i);
  }
  // An unknown name is refused only now, because it could still have matched a local abbreviation
  // above.
  if (!knownName) return ERR_TD_BAD_ZONE;
  *instant = wall - offset * 100LL;
  *zone = named;
  return NOERROR;
}

}  // namespace

STATUS parseTimeDate(std::string_view text, const Presentation &intl, const Today &today, TIMEDATE *value) {
  text = trimBlanks(text);
  if (text.empty()) return ERR_TD_NO_TEXT;
  Scanner scanner(text);
  Fields fields;
  std::string zoneName;
  bool hasDate = false, hasTime = false;
  // Kept while the text is retried as a time: under DMY with "." as both separators, "10.30" fails
  // as a date (month 30) but reads as half past ten. If the retry fails too, the date's error is
  // the one reported.
  STATUS dateError = NOERROR;

  Outcome date = scanDayWord(scanner, intl, today, &fields);
  if (date == Outcome::None) date = scanNumericDate(scanner, intl, today, &fields);
  if (date == Outcome::Ok) {
    hasDate = true;
    if (!scanner.atEnd()) {
      const bool spaced = scanner.skipBlanks();
      // "T" joins date and time only directly after the date and before a digit, as in
      // "2024-03-05T10:30".
      const bool iso = !spaced && (scanner.peek() == 'T' || scanner.peek() == 't') && isDigit(scanner.peek(1));
      if (iso) scanner.take(scanner.peek() == 'T' ? "T" : "t");
      if (!spaced && !iso) return ERR_TD_EXTRA_TEXT;
      const Outcome time = scanTime(scanner, intl, &fields);
      if (time == Outcome::Bad) return ERR_TD_BAD_TIME;
      if (time == Outcome::None) return ERR_TD_EXTRA_TEXT;
      hasTime = true;
    }
  } else {
    if (date == Outcome::Bad) dateError = ERR_TD_BAD_DATE;
    scanner.rewind(0);
    // A failed date scan may have left its values here.
    fields = Fields{};
    const Outcome time = scanTime(scanner, intl, &fields);
    if (time == Outcome::Bad) return dateError != NOERROR ? dateError : ERR_TD_BAD_TIME;
    if (time == Outcome::None) return dateError != NOERROR ? dateError : ERR_TD_NOT_TIMEDATE;
    hasTime = true;
  }
  // A zone is looked for only after a time; "1/2/2024 GMT" has already failed as extra text.
  const bool hasZone = hasTime && scanZone(scanner, &zoneName);
  scanner.skipBlanks();
  if (!scanner.atEnd()) return dateError != NOERROR ? dateError : ERR_TD_EXTRA_TEXT;

  if (hasDate && hasTime) {
    int64_t instant = 0;
    Zone zone;
    if (hasZone) {
      if (STATUS status = resolveWithZone(fields, zoneName, &instant, &zone)) return status;
    } else {
      resolveInstant(fields, ZoneRule{}, &instant, &zone);
    }
    const TIMEDATE result = encodeInstant(instant, zone);
    Decoded check;
    // encodeInstant masks the day to 24 bits without a range check, so decoding the result is the
    // test, made before *value is touched.
    if (!decodeTimeDate(result, &check)) return ERR_TD_OUT_OF_RANGE;
    *value = result;
    return NOERROR;
  }
  // A time without a date keeps no zone, but what it names must be one.
  if (hasZone && !isZoneTextKnown(zoneName, today.year)) return ERR_TD_BAD_ZONE;
  *value = encodeFields(fields, ZoneRule{}, nullptr);
  return NOERROR;
}

STATUS parsePair(std::string_view text, const Presentation &intl, const Today &today, TIMEDATE_PAIR *pair) {
  // The separator includes its blanks, so the dashes in "2024-03-05" don't split. An empty side
  // fails with ERR_TD_NO_TEXT.
  const size_t at = text.find(kPairSeparator);
  if (at == std::string_view::npos) {
    if (STATUS status = parseTimeDate(text, intl, today, &pair->Lower)) return status;
    pair->Upper = pair->Lower;
    return NOERROR;
  }
  // Filled separately so that a bad second half leaves *pair unchanged.
  TIMEDATE_PAIR result;
  if (STATUS status = parseTimeDate(text.substr(0, at), intl, today, &result.Lower)) return status;
  // Nothing carries over from the first half: in "1/2/2024 10:00 - 11:00" Upper is a time without
  // a date.
  if (STATUS status = parseTimeDate(text.substr(at + kPairSeparator.size()), intl, today, &result.Upper)) return status;
  *pair = result;
  return NOERROR;
}

}  // namespace notesrt::td
