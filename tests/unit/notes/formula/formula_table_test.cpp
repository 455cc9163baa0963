// The @function table against what users rely on: every @function the
// searches, views and rich-text hotspots need exists, every row has its own id
// and is described in docs/formats/formula-language.md.
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "notes/formula/functions.h"

namespace {

using notesrt::formula::findFunction;
using notesrt::formula::functionAt;
using notesrt::formula::functionById;
using notesrt::formula::functionCount;

TEST(FormulaFunctionTable, HasEveryRequiredFunctionUnderItsCanonicalName) {
  const char *const required[] = {
      "@All", "@True", "@False", "@If", "@Contains", "@Begins", "@Ends", "@Like", "@Matches", "@Uppercase",
      "@Lowercase", "@ProperCase", "@Trim", "@Left", "@Right", "@LeftBack", "@RightBack", "@Middle", "@Length",
      "@Elements", "@Member", "@IsMember", "@IsNotMember", "@Subset", "@Unique", "@Sort", "@Implode", "@Explode",
      "@Word", "@Replace", "@ReplaceSubstring", "@Text", "@TextToNumber", "@TextToTime", "@IsAvailable",
      "@IsUnavailable", "@IsText", "@IsNumber", "@IsTime", "@Abs", "@Integer", "@Round", "@Max", "@Min", "@Sum",
      "@Date", "@Now", "@Today", "@Yesterday", "@Tomorrow", "@Year", "@Month", "@Day", "@Hour", "@Minute",
      "@Second", "@Weekday", "@Adjust", "@Created", "@Modified", "@DocumentUniqueID", "@NoteID", "@IsResponseDoc",
      "@UserName", "@Name", "@DbTitle", "@DbName", "@NewLine", "@Char", "@Error", "@IsError",
      "@Time", "@ToNumber", "@Select"};
  for (const char *name : required) {
    const auto *row = findFunction(name);
    // The assertion must stop the test here, because the next line reads through row; the streamed
    // name says which entry is missing.
    ASSERT_NE(row, nullptr) << name;
    EXPECT_STREQ(row->name, name);
    std::string upper = name;
    // std::toupper is undefined for a negative char, so the character passes through unsigned char
    // first.
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Comparing addresses shows that "@IF" and "@If" reach the very same row, not merely a row
    // with the same name.
    EXPECT_EQ(findFunction(upper), row) << upper;
  }
  EXPECT_EQ(findFunction("@Unknown"), nullptr);
  // The leading @ belongs to the name, so a bare "If" must not find the row of "@If".
  EXPECT_EQ(findFunction("If"), nullptr);
}

TEST(FormulaFunctionTable, IdsAreUniqueAndFindTheirRow) {
  std::set<int> ids;
  for (std::size_t i = 0; i < functionCount(); ++i) {
    const auto &row = functionAt(i);
    // insert reports false in second when the id is already in the set, so a duplicate fails at
    // the later of the two rows.
    EXPECT_TRUE(ids.insert(row.id).second) << row.name;
    // functionAt gives a reference into the table, so the lookup by id has to return that element
    // itself.
    EXPECT_EQ(functionById(row.id), &row) << row.name;
    EXPECT_NE(row.arities, 0u) << row.name;
  }
  // No row may use id 0: looking it up has to give null.
  EXPECT_EQ(functionById(0), nullptr);
}

TEST(FormulaFunctionTable, EveryFunctionIsDocumented) {
  std::string root = __FILE__;
  // Keeps what precedes the test directory in the compiled path. If the directory is not found,
  // rfind gives npos, the whole path stays, and the assertion on the opened file fails.
  root = root.substr(0, root.rfind("tests/unit/notes/formula/"));
  std::ifstream file(root + "docs/formats/formula-language.md");
  ASSERT_TRUE(file) << root;
  std::stringstream text;
  text << file.rdbuf();
  for (std::size_t i = 0; i < functionCount(); ++i) {
    const std::string name = functionAt(i).name;
    // The bars and backticks make the match cover a whole table cell, so a row for `@LeftBack`
    // does not count as one for `@Left`.
    EXPECT_NE(text.str().find("| `" + name + "` |"), std::string::npos) << name;
  }
}

}  // namespace
