// Filter lookup without NOTES.INI: an entry's fields, kinds and extension
// fields against a file's extension; library names to files; the
// intermediate file read back in 45000-byte blocks behind a paragraph
// reference to paragraph definition 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "package/core/error_context.h"
#include "package/richtext/cd_record.h"
#include "package/richtext/filter_files.h"
#include "package/richtext/filter_library.h"
#include "package/richtext/filter_lookup.h"
#include "package/richtext/ln_rich.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

TEST(FilterExtension, LastDotOfTheLastComponentUpperCased) {
  struct Case {
    const char *file;
    bool has;
    const char *extension;
  } cases[] = {
      {"notes.txt", true, ".TXT"},       {"Report.Final.Md", true, ".MD"}, {"README", false, ""},
      {"dir.v2/README", false, ""},      {"a/b.c/d.HtMl", true, ".HTML"}, {"trailing.", true, "."},
  };
  for (const Case &c : cases) {
    bool has = !c.has;
    EXPECT_EQ(filterExtension(c.file, &has), c.extension) << c.file;
    EXPECT_EQ(has, c.has) << c.file;
  }
}

TEST(FilterEntry, FieldsKindsAndExtensions) {
  struct Case {
    const char *value;
    FilterKind kind;
    const char *file;
    bool matches;
    const char *library;
    const char *options;
  } cases[] = {
      // An underscore library, empty options, one extension: any letter case of the file.
      {"Text,0,_TEXT,,.TXT,", FilterKind::importer, "a.txt", true, "$TEXT", ""},
      {"Text,0,_TEXT,,.TXT,", FilterKind::importer, "A.TxT", true, "$TEXT", ""},
      // The same entry is no export filter: its kind is 0.
      {"Text,0,_TEXT,,.TXT,", FilterKind::exporter, "a.txt", false, "", ""},
      {"Text,2,_TEXT,,.TXT,", FilterKind::exporter, "a.txt", true, "$TEXT", ""},
      // Two dots: the part after the last one.
      {"Web,0,_HTML,,.HTM,.HTML,", FilterKind::importer, "page.v1.html", true, "$HTML", ""},
      // An extension field without a comma after it is none.
      {"Text,0,_TEXT,,.TXT", FilterKind::importer, "a.txt", false, "", ""},
      {"Text,0,_TEXT,,.DOC,.TXT", FilterKind::importer, "a.txt", false, "", ""},
      // Extension fields are compared byte for byte (upper case in the entry).
      {"Text,0,_TEXT,,.txt,", FilterKind::importer, "a.txt", false, "", ""},
      // A file without a dot takes the first well-formed entry with an extension field.
      {"Text,0,_TEXT, strict ,.TXT,", FilterKind::importer, "README", true, "$TEXT", "strict"},
      {"Text,0,_TEXT,,", FilterKind::importer, "README", false, "", ""},
      // Fewer than four commas, an empty library field.
      {"Text,0,_TEXT.TXT,", FilterKind::importer, "a.txt", false, "", ""},
      {"Text,0,  ,,.TXT,", FilterKind::importer, "a.txt", false, "", ""},
      // Blanks around the library; any first character becomes "$"; a path stays.
      {"Text,0,  XTEXT  ,,.TXT,", FilterKind::importer, "a.txt", true, "$TEXT", ""},
      {"Mine,0,/opt/f/mine.so,-v,.TXT,", FilterKind::importer, "a.txt", true, "/opt/f/mine.so", "-v"},
      // The kind is a decimal number read up to the first non-digit.
      {"Text, 2x,_TEXT,,.TXT,", FilterKind::exporter, "a.txt", true, "$TEXT", ""},
      {"Text,1,_TEXT,,.TXT,", FilterKind::importer, "a.txt", false, "", ""},
  };
  for (const Case &c : cases) {
    bool has = false;
    const std::string extension = filterExtension(c.file, &has);
    FilterChoice choice;
    EXPECT_EQ(matchFilterEntry(c.value, c.kind, extension, has, &choice), c.matches) << c.value << " " << c.file;
    if (c.matches) {
      EXPECT_EQ(choice.library, c.library) << c.value;
      EXPECT_EQ(choice.options, c.options) << c.value;
    }
  }
}

TEST(FilterLibrary, NamesToFiles) {
  const std::string folder = filtersDirectory();
  EXPECT_EQ(folder.substr(folder.size() - 17), "/talvorin/filters");
  EXPECT_EQ(resolveFilterLibrary("$TEXT"), folder + "/text.so");
  EXPECT_EQ(resolveFilterLibrary("Html"), folder + "/html.so");
  EXPECT_EQ(resolveFilterLibrary("/opt/f/Mine.so"), "/opt/f/Mine.so");
  EXPECT_EQ(resolveFilterLibrary("$.."), "");
  EXPECT_EQ(resolveFilterLibrary("$"), "");
  EXPECT_EQ(callerFilterLibrary("_TEXT"), "$TEXT");
  EXPECT_EQ(callerFilterLibrary("TEXT_"), "TEXT_");
}

TEST(IntermediateFile, ReadInBlocksBehindAParagraphReference) {
  testing::freshErrorContext();
  TemporaryFile file;
  ASSERT_EQ(makeTemporaryFile(&file), 0);
  struct stat info{};
  ASSERT_EQ(stat(file.name().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_LE(file.name().size(), kTemporaryNameLimit);
  // 100000 bytes of records: ten text runs of 9992 bytes of text each.
  std::string records;
  for (int i = 0; i < 10; ++i) {
    std::string record(10000, static_cast<char>('a' + i));
    cdWriteHeader(reinterpret_cast<uint8_t *>(record.data()), SIG_CD_TEXT, CdHeaderForm::Word, 10000);
    records += record;
  }
  FILE *out = std::fopen(file.name().c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite("\x01\x00", 1, 2, out);
  std::fwrite(records.data(), 1, records.size(), out);
  std::fclose(out);

  std::unique_ptr<LNRich> rich;
  ASSERT_EQ(LNRich::create("", nullptr, 0, 1, false, 0, &rich), 0);
  ASSERT_EQ(readIntermediateFile(*rich, file.name()), 0);
  EXPECT_NE(access(file.name().c_str(), F_OK), 0) << "the file is deleted";
  std::string stream;
  for (uint32_t n = 1; n <= rich->valueCount(); ++n) stream += *rich->value(n);
  EXPECT_EQ(stream, std::string("\x83\x04\x01\x00", 4) + records);
  EXPECT_EQ(callErrorCode(), 0);

  // Written back, it is the type word and the same stream.
  ASSERT_EQ(writeIntermediateFile(*rich, file.name()), 0);
  FILE *in = std::fopen(file.name().c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string back(stream.size() + 10, '\0');
  back.resize(std::fread(back.data(), 1, back.size(), in));
  std::fclose(in);
  EXPECT_EQ(back, std::string("\x01\x00", 2) + stream);
}

TEST(IntermediateFile, MissingAndEmpty) {
  testing::freshErrorContext();
  std::unique_ptr<LNRich> rich;
  ASSERT_EQ(LNRich::create("", nullptr, 0, 1, false, 0, &rich), 0);
  EXPECT_EQ(readIntermediateFile(*rich, "/nonexistent/x"), kIntermediateOpenFailed);
  EXPECT_EQ(testing::errorTexts(), (std::vector<std::string>{"/nonexistent/x", "LNRich: Error opening file"}));

  testing::freshErrorContext();
  TemporaryFile file;
  ASSERT_EQ(makeTemporaryFile(&file), 0);  // empty: no item type, no records
  EXPECT_EQ(readIntermediateFile(*rich, file.name()), 0);
  EXPECT_EQ(rich->totalLength(), 0u);
  EXPECT_EQ(callErrorCode(), kRichNoData);
}

}  // namespace
}  // namespace talvorin
