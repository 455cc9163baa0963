// Local wall-clock fields and TIMEDATEs, shared by TimeGMToLocal and
// TimeLocalToGM, the arithmetic and the text conversions: the wall clock of a
// value in its own zone, which zone complete fields are read in, and the
// instant they name. The bits are timedate_encoding.h's, the rules zones.h's.
#pragma once

#include <cstdint>

#include "notes/time/timedate_encoding.h"
#include "notes/time/zones.h"

namespace notesrt::td {

// The words and, for an instant, its wall clock in its own zone (local,
// offsetSeconds, daylight). false when the words are no TIMEDATE or the
// instant's local date lies outside the years 1 to 9999.
bool decodeTimeDate(const TIMEDATE &value, Decoded *decoded);

// How complete local fields become an instant.
struct ZoneRule {
  enum class Kind {
    Local,            // the local zone by its rules; its byte for that year
    InZone,           // zone by its rules (zones.h: zoneAt); the byte is zone
    LocalIfStandard,  // Local when the local zone's standard offset there is
                      // zone.standardSeconds, else that offset, no daylight saving
  };
  Kind kind = Kind::Local;
  Zone zone;
  int dstHint = -1;  // in a repeated hour: 1 daylight, 0 standard, -1 the earlier
};

// REQUIRES: fields.dateComplete() && fields.timeComplete() && fieldsInRange.
// *instant in hundredths since 1970-01-01 GMT, *zone the byte the value keeps.
void resolveInstant(const Fields &fields, const ZoneRule &rule, int64_t *instant, Zone *zone);
// Fields (fieldsInRange) with the rule into a TIMEDATE of the matching kind;
// a partial date keeps partialZone when given (may be null).
TIMEDATE encodeFields(const Fields &fields, const ZoneRule &rule, const Zone *partialZone);

}  // namespace notesrt::td
