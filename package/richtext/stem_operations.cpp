// RichText2Stem and Stem2RichText: argument checks, the value form (the
// variable itself, or tail 1 of a stem whose tail 0 is 1) and the conversion
// level, around LNRichStem's walk and element loop.
#include "package/richtext/stem_operations.h"

#include <string>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/flag_tables.h"
#include "package/core/rexx_variables.h"
#include "package/databases/operation_support.h"
#include "package/richtext/rich_stem.h"

namespace talvorin {

namespace {

using databases::finish;
using databases::given;
using databases::guarded;
using databases::kBadArgumentBase;
using databases::kSetFailedBase;
using databases::kTooFewArguments;
using databases::trimmedText;

// Parses argument n with table; an absent or empty one gives 0 (RICH_VAR_LIST,
// BASIC). False after the parser's texts.
bool parseOption(int16_t argc, RXSTRING *argv, int n, const FlagTable &table, int32_t *value) {
  *value = 0;
  if (!given(argc, argv, n)) return true;
  const std::string text = trimmedText(argv[n]);
  // A nonzero parser result becomes false here, and the callers turn that into the status for this
  // argument's position.
  return parseFlagList(table, text.c_str(), value) == 0;
}

// Tests the raw length without trimming, so a value made up only of blanks still counts as
// present. The index check comes first because argv[n] may be read only when n is below argc.
bool present(int16_t argc, const RXSTRING *argv, int n) {
  return n < argc && argv[n].strptr != nullptr && argv[n].strlength != 0;
}

}  // namespace

int16_t opRichText2Stem(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    // Arguments 1 and 2 are required and 3 and 4 optional, so argc must be at least 3; argv[0] is
    // not read. A rejected argument n returns kBadArgumentBase + n, for example base + 3 for a bad
    // value form.
    if (argc < 3) return finish(kTooFewArguments, result);
    if (!present(argc, argv, 1)) return finish(kBadArgumentBase + 1, result);
    if (!given(argc, argv, 2)) return finish(kBadArgumentBase + 2, result);
    int32_t form = 0, level = 0;
    if (!parseOption(argc, argv, 3, kRichVarType, &form)) return finish(kBadArgumentBase + 3, result);
    if (!parseOption(argc, argv, 4, kRichConversion, &level)) return finish(kBadArgumentBase + 4, result);

    std::string value;
    // Form 0, which is also what an omitted argument 3 gives, takes the else branch. Here the
    // bytes are copied by length and untrimmed, since a rich-text stream may hold zero bytes and
    // blanks that belong to it.
    if (form == kRichVar) {
      value.assign(argv[1].strptr, argv[1].strlength);
    } else {
      // N.1 must be set; set and empty is the empty value.
      char name[kVariableNameBufferSize];
      if (stemElementName(name, argv[1], 1) != 0) return finish(kBadArgumentBase + 1, result);
      FetchedValue fetched;
      const uint32_t status = fetchRexxVar(name, &fetched);
      // Only the not-set case adds texts here; every status other than kFetchOk then ends the call
      // as a bad argument 1.
      if (status == kFetchNotSet) {
        addErrorText(name);
        addErrorText("REXX Variable is not set, default not allowed.");
      }
      if (status != kFetchOk) return finish(kBadArgumentBase + 1, result);
      if (fetched.length() != 0) value.assign(fetched.data(), fetched.length());
    }
    const std::string stem = trimmedText(argv[2]);
    const auto rich = LNRichStem::create(value.data(), value.size(), static_cast<uint32_t>(level));
    return finish(rich->writeStem(stem), result);
  });
}

int16_t opStem2RichText(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    if (!given(argc, argv, 1)) return finish(kBadArgumentBase + 1, result);
    if (!given(argc, argv, 2)) return finish(kBadArgumentBase + 2, result);
    int32_t form = 0, level = 0;
    if (!parseOption(argc, argv, 3, kRichVarType, &form)) return finish(kBadArgumentBase + 3, result);
    if (!parseOption(argc, argv, 4, kRichConversion, &level)) return finish(kBadArgumentBase + 4, result);

    // From here on, output holds the name of the variable to set, not its value. In the list form
    // tail 0 is set to 1 before the conversion runs, so it stays set even if readStem fails later.
    std::string output = trimmedText(argv[2]);
    if (form != kRichVar) {
      char name[kVariableNameBufferSize];
      if (stemElementName(name, output.c_str(), 0) != 0 || setVarText(name, "1") != 0)
        return finish(kBadArgumentBase + 2, result);
      if (stemElementName(name, output.c_str(), 1) != 0) return finish(kBadArgumentBase + 2, result);
      output = name;
    }
    const std::string stem = trimmedText(argv[1]);
    const auto rich = LNRichStem::create(nullptr, 0, static_cast<uint32_t>(level));
    // Returning before setVarBytes means a failed conversion leaves the target variable untouched;
    // the records appended so far go away with rich.
    if (const int32_t status = rich->readStem(stem); status != 0) return finish(status, result);
    const std::string stream = rich->bytes();
    return finish(static_cast<int32_t>(setVarBytes(output.c_str(), stream.data(), stream.size())), result);
  });
}

}  // namespace talvorin
