// The three text operations: their arguments read in the order the
// operations examine them, the font identifier built byte by byte, and the
// conversions run through LNRich (and, for Text2ASCII, on an LNText's value).
#include "package/richtext/text_operations.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "notes/api/convert.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "notes/api/status.h"
#include "package/admin/operation_support.h"
#include "package/core/flag_names.h"
#include "package/documents/ln_text.h"
#include "package/richtext/ln_rich.h"

namespace talvorin {

using namespace admin;

namespace {

// The argument constants are positions in argv, and a refused argument returns kBadArgumentBase
// plus its position. Renumbering one therefore changes the result codes callers see.
constexpr int kTextArgument = 1;
constexpr int kVariableArgument = 2;
constexpr int kDelimiterArgument = 3;
// Text2RichText
constexpr int kFontArgument = 4;
constexpr int kParagraphArgument = 5;
constexpr int kSizeArgument = 6;
constexpr int kColourArgument = 7;
constexpr int kAttributesArgument = 8;
constexpr int kFaceArgument = 9;
constexpr int kStyleArgument = 10;
// RichText2ASCII, Text2ASCII
constexpr int kLengthArgument = 4;
// Positions 4 and 5 are shared: in Text2RichText they hold the font and the paragraph delimiter,
// so the same result code means a different argument there.
constexpr int kFlagArgument = 5;

// Split by fontByte, this gives face 1 (byte 0), attributes 0 (byte 1), colour 0 (byte 2) and
// point size 10 (byte 3, 0x0A).
constexpr int32_t kDefaultFontId = 0x0A000001;
constexpr size_t kLongestVariableName = 230;
constexpr uint32_t kDefaultLineLength = 80;
constexpr size_t kLongestTextValue = 65529;
constexpr uint16_t kLongestLineLength = 0xFFFF;  // the conversion takes 16 bits

constexpr int32_t kTextLockBlockFailed = 71603;  // "LNText: Internal OSLockBlock error"
constexpr int32_t kTextLockFailed = 71604;       // "LNText: Internal OSLock error"

// Argument n, or an empty one when it was not passed.
RXSTRING argument(int16_t argc, const RXSTRING *argv, int n) {
  // The count is tested first, so argv is not read past its end. A null pointer gives length 0
  // whatever strlength held, which lets callers test the length alone.
  if (n < argc && argv[n].strptr != nullptr) return argv[n];
  return RXSTRING{0, nullptr};
}

// The view does not own its bytes: it is usable only while the argument's storage lives. The
// length comes from strlength, so NUL bytes inside the value are kept.
std::string_view bytesOf(const RXSTRING &value) {
  return value.strptr != nullptr ? std::string_view(value.strptr, value.strlength) : std::string_view();
}

// One byte of the font identifier.
int32_t fontByte(int32_t fontId, int index) { return (fontId >> (8 * index)) & 0xFF; }

// A colour or a face: an unsigned number, or (when it reads as 0 or as no
// number) names of the table; absent or empty, the default.
bool readNumberOrNames(const RXSTRING &value, const FlagTable &table, int32_t defaultValue, int32_t *out) {
  // This case must be taken first, because an empty value would otherwise read as 0 and go to the
  // name table instead of giving the default.
  if (value.strlength == 0) {
    *out = defaultValue;
    return true;
  }
  uint32_t number = 0;
  if (readULong(value, kFetchOk, true, 0, &number) != kReadOk) return false;
  // A zero cannot be told here from text that is no number, so a value written as "0" also goes on
  // to the flag parser.
  if (number != 0) {
    *out = static_cast<int32_t>(number);
    return true;
  }
  return readConverted(value, kFetchOk, false, 0, flagParser(table), out) == kReadOk;
}

// The first bad argument in reading order decides the result code. The font is read before size,
// colour, attributes and face because its four bytes are their defaults: with the default font and
// a size of 12, the text gets size 12, colour 0, attributes 0 and face 1.
int16_t runText2RichText(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 2)) return finish(kTooFewArguments, result);
  // A name of exactly 230 bytes passes. The test comes before the conversion, so no rich text is
  // built for a name that would be refused.
  if (argument(argc, argv, kVariableArgument).strlength > kLongestVariableName)
    return finish(kBadArgumentBase + kVariableArgument, result);
  int32_t fontId = kDefaultFontId;
  if (readConverted(argument(argc, argv, kFontArgument), kFetchOk, true, kDefaultFontId, fontIdParser(), &fontId) !=
      kReadOk)
    return finish(kBadArgumentBase + kFontArgument, result);
  int32_t paraDelimiter = PARADELIM_BLANKLINE;
  if (readConverted(argument(argc, argv, kParagraphArgument), kFetchOk, true, PARADELIM_BLANKLINE,
                    flagParser(kParaDelimFlags), &paraDelimiter) != kReadOk)
    return finish(kBadArgumentBase + kParagraphArgument, result);
  // The mask in fontByte keeps this between 0 and 255 even when the top bit of the identifier is
  // set and the shift brings in sign bits.
  int32_t pointSize = fontByte(fontId, 3);
  if (readLong(argument(argc, argv, kSizeArgument), kFetchOk, true, pointSize, &pointSize) != kReadOk)
    return finish(kBadArgumentBase + kSizeArgument, result);
  int32_t colour = 0;
  if (!readNumberOrNames(argument(argc, argv, kColourArgument), kRichColor, fontByte(fontId, 2), &colour))
    return finish(kBadArgumentBase + kColourArgument, result);
  int32_t attributes = fontByte(fontId, 1);
  if (readConverted(argument(argc, argv, kAttributesArgument), kFetchOk, true, attributes, flagParser(kRichAttrib),
                    &attributes) != kReadOk)
    return finish(kBadArgumentBase + kAttributesArgument, result);
  int32_t face = 0;
  if (!readNumberOrNames(argument(argc, argv, kFaceArgument), kRichFace, fontByte(fontId, 0), &face))
    return finish(kBadArgumentBase + kFaceArgument, result);
  // An absent and an empty style name are the same here: both make the style flag passed to
  // addConvertedText false.
  const std::string styleName(bytesOf(argument(argc, argv, kStyleArgument)));
  std::string lineDelimiter;
  // The delimiter is argument 3 but is examined last, so when both it and the font are bad, the
  // font's code is returned.
  if (readString(argument(argc, argv, kDelimiterArgument), kFetchOk, true, "", &lineDelimiter) != kReadOk)
    return finish(kBadArgumentBase + kDelimiterArgument, result);

  std::unique_ptr<LNRich> rich;
  if (const int32_t status = LNRich::create("", nullptr, 0, TYPE_COMPOSITE, true, 0, &rich))
    return finish(status, result);
  // Face, attributes, colour and size go in the order of the font identifier's bytes, from 0 to 3.
  // All but the paragraph delimiter and the texts are int32_t, so the compiler would not notice
  // two of them swapped.
  const int32_t status =
      rich->addConvertedText(bytesOf(argument(argc, argv, kTextArgument)), lineDelimiter,
                             static_cast<uint16_t>(paraDelimiter), face, attributes, colour, pointSize,
                             !styleName.empty(), styleName);
  if (status != 0) return finish(status, result);
  // The buffer is loaded before start and totalLength are asked for the stream. A failed
  // conversion has already returned, leaving the output variable as it was.
  rich->loadWorkingBuffer();
  const uint8_t *stream = rich->start();
  // A null stream is passed with length 0. The object rich must outlive this call, since the
  // variable is set straight from the pointer it gave.
  return finish(setNamedVariable(argv, kVariableArgument, reinterpret_cast<const char *>(stream),
                                 stream != nullptr ? rich->totalLength() : 0),
                result);
}

int16_t runRichText2ASCII(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 2)) return finish(kTooFewArguments, result);
  std::string lineDelimiter;
  if (readString(argument(argc, argv, kDelimiterArgument), kFetchOk, true, "", &lineDelimiter) != kReadOk)
    return finish(kBadArgumentBase + kDelimiterArgument, result);
  uint32_t lineLength = kDefaultLineLength;
  // The length is read as 32 bits and limited further down: 70000 becomes 65535, where a plain
  // cast to 16 bits would leave 4464.
  if (readULong(argument(argc, argv, kLengthArgument), kFetchOk, true, kDefaultLineLength, &lineLength) != kReadOk)
    return finish(kBadArgumentBase + kLengthArgument, result);
  // Only zero or non-zero counts: any other number is passed on as 1, the same as when the
  // argument is absent.
  uint32_t flag = 1;
  if (readULong(argument(argc, argv, kFlagArgument), kFetchOk, true, 1, &flag) != kReadOk)
    return finish(kBadArgumentBase + kFlagArgument, result);
  std::string stream;
  // The rich text is read last, so its bytes are copied only once the other optional arguments
  // have been accepted.
  if (readBytes(argument(argc, argv, kTextArgument), kFetchOk, true, nullptr, 0, &stream) != kReadOk)
    return finish(kBadArgumentBase + kTextArgument, result);

  std::unique_ptr<LNRich> rich;
  if (const int32_t status = LNRich::create("dummyName", stream.data(), stream.size(), TYPE_COMPOSITE, true, 0, &rich))
    return finish(status, result);
  // Swapping with an empty string gives the storage back before the conversion, which clear() need
  // not do. Nothing after this may use stream.
  std::string().swap(stream);
  std::string text;
  // A line length beyond what the conversion takes means "longer than any line".
  const auto length = static_cast<uint16_t>(std::min<uint32_t>(lineLength, kLongestLineLength));
  if (const int32_t status = rich->convertToText(lineDelimiter, length, flag != 0 ? 1 : 0, &text))
    return finish(status, result);
  // The rich text can go before the variable is set, because text is a string of its own.
  rich.reset();
  return finish(setNamedVariable(argv, kVariableArgument, text), result);
}

// LNText's convert to text: the field's value (raw value 1) as a TYPE_TEXT
// item through ConvertItemToText. 0 with *text (empty when the conversion
// gives none); a reduced Notes status after its texts; 71603, 71604.
int32_t convertTextField(LNText &field, const std::string &lineDelimiter, uint16_t lineLength, uint16_t flag,
                         std::string *text) {
  // Clearing first means that a failure, or a conversion without output, cannot leave an earlier
  // text behind.
  text->clear();
  const std::string *value = field.value(1);
  const std::string_view bytes = value != nullptr ? std::string_view(*value) : std::string_view();
  DHANDLE input = NULLHANDLE;
  // The two extra bytes hold the item type in front of the text, so even an empty text asks for a
  // block of 2 bytes.
  STATUS status = OSMemAlloc(0, static_cast<DWORD>(bytes.size() + 2), &input);
  if (status != NOERROR || input == NULLHANDLE) {
    reportNotesStatus(status);
    return status;
  }
  auto *address = static_cast<char *>(OSLock(input));
  if (address == nullptr) {
    // The block stays allocated until the worker ends: it cannot be trusted.
    return fieldFailure(kTextLockBlockFailed, "LNText: Internal OSLockBlock error");
  }
  // The type word is written byte by byte, low byte first, so the address needs no alignment for a
  // 16-bit store.
  address[0] = static_cast<char>(TYPE_TEXT & 0xFF);
  address[1] = static_cast<char>(TYPE_TEXT >> 8);
  std::copy(bytes.begin(), bytes.end(), address + 2);
  // The address is invalid from here on. The conversion gets the block by its handle, not by this
  // pointer.
  OSUnlock(input);
  DHANDLE output = NULLHANDLE;
  DWORD outputLength = 0;
  // The length counts the type word too: 10 bytes of text are passed as 12.
  status = ConvertItemToText(BLOCKID{input, 0, 0}, static_cast<DWORD>(bytes.size() + 2), lineDelimiter.c_str(),
                             lineLength, &output, &outputLength, flag);
  // The input is freed before the status is examined, so the success and failure paths both
  // release it.
  OSMemFree(input);
  if (status != NOERROR) {
    reportNotesStatus(status);
    return status;
  }
  if (output == NULLHANDLE) return 0;
  const char *converted = static_cast<const char *>(OSLock(output));
  // Nothing is locked at this point, so the output block is freed without an unlock.
  if (converted == nullptr) {
    OSMemFree(output);
    return fieldFailure(kTextLockFailed, "LNText: Internal OSLock error");
  }
  // The copy takes outputLength bytes, so it relies on no closing NUL, and it must be made while
  // the block is still locked.
  text->assign(converted, outputLength);
  OSUnlock(output);
  OSMemFree(output);
  return 0;
}

int16_t runText2ASCII(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 2)) return finish(kTooFewArguments, result);
  std::string lineDelimiter;
  if (readString(argument(argc, argv, kDelimiterArgument), kFetchOk, true, "", &lineDelimiter) != kReadOk)
    return finish(kBadArgumentBase + kDelimiterArgument, result);
  // This length is signed, unlike the one in RichText2ASCII, so that a negative number can be
  // accepted: -5 is later clamped to 0, and 70000 to 65535.
  int32_t lineLength = static_cast<int32_t>(kDefaultLineLength);
  if (readLong(argument(argc, argv, kLengthArgument), kFetchOk, true, lineLength, &lineLength) != kReadOk)
    return finish(kBadArgumentBase + kLengthArgument, result);
  int32_t flag = 1;
  if (readLong(argument(argc, argv, kFlagArgument), kFetchOk, true, 1, &flag) != kReadOk)
    return finish(kBadArgumentBase + kFlagArgument, result);
  const std::string_view text = bytesOf(argument(argc, argv, kTextArgument));
  // Text beyond the limit is refused, not cut: 65529 bytes pass, 65530 do not. The test precedes
  // the building of the field.
  if (text.size() > kLongestTextValue) {
    addErrorText("Data too large for NOTES");
    return finish(kBadArgumentBase + kTextArgument, result);
  }

  LNText field("", TYPE_TEXT, 0);
  // The text is stored as raw value 1, the same number convertTextField asks for, so the two must
  // change together.
  if (const int32_t status = field.set(1, text)) return finish(status, result);
  if (const int32_t status = field.synchronize()) return finish(status, result);
  std::string converted;
  // A negative line length is no wrapping; one beyond 16 bits, longer than any line.
  const auto length = static_cast<uint16_t>(std::clamp<int32_t>(lineLength, 0, kLongestLineLength));
  if (const int32_t status = convertTextField(field, lineDelimiter, length, flag != 0 ? 1 : 0, &converted))
    return finish(status, result);
  // An empty conversion still sets the variable, to an empty value.
  return finish(setNamedVariable(argv, kVariableArgument, converted), result);
}

}  // namespace

// The three entry points only hand their run function to guarded, so argument handling and result
// codes are changed in the run functions.
int16_t opText2RichText(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runText2RichText);
}

int16_t opRichText2ASCII(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runRichText2ASCII);
}

int16_t opText2ASCII(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runText2ASCII);
}

}  // namespace talvorin
