// The dumps of LNNumber and LNTime; everything else of the range fields is
// the class template in the header.
#include "package/documents/ln_range_field.h"

#include <cstdio>

namespace talvorin {

void LNNumber::dump(std::ostream &out) {
  LNField::dump(out);
  char line[96];
  double value = 0;
  for (uint32_t n = 1; n <= singleCount() && single(n, &value) == 0; ++n) {
    std::snprintf(line, sizeof line, "      Value: %f \n", value);
    out << line;
  }
  Pair range{};
  for (uint32_t n = 1; n <= pairCount() && pair(n, &range) == 0; ++n) {
    std::snprintf(line, sizeof line, "      Value: %f  %f \n", range.lower, range.upper);
    out << line;
  }
}

void LNTime::dump(std::ostream &out) {
  LNField::dump(out);
  for (uint32_t n = singleCount() + pairCount(); n > 0; --n) out << "      Value: ???? \n";
}

}  // namespace talvorin
