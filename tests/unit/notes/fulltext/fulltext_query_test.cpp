// Full-text searches over the fixture database: a table of queries of every
// form with the documents each finds, the index options (stems, letter case,
// breaks, stop words), scores and orders, the restriction to an ID table,
// and queries that do not parse.
#include <fstream>

#include "tests/unit/notes/fulltext/fulltext_fixture.h"

namespace {

using fttest::FullTextTest;
using fttest::search;
using fttest::text;

// The index has neither stems nor letter case here, so a plain word matches whole words only:
// document 1 has just "apples", which "apple" misses and "apple*" finds.
TEST_F(FullTextTest, QueryFormsFindTheirDocuments) {
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  // Some rows rest on details of the fixture. "apples the" would join the end of document 1's
  // Subject to the start of its Body. The date 03/01/2024 is read month first: document 2 lies on
  // that very day and is left out by "<", while document 1 of January still counts as earlier. The
  // lowest Count is 5, so "< 5" finds nothing. NOT gives the remaining indexed documents, not
  // every note in the file.
  const struct {
    const char *query;
    std::set<int> expected;
  } cases[] = {
      {"apple", {3, 5}},
      {"APPLE", {3, 5}},
      {"apple*", {1, 3, 5}},
      {"app?e", {3, 5}},
      {"a*le", {3, 5}},
      {"ban*s", {4}},
      {"\"lazy dog\"", {1}},
      {"\"dog lazy\"", {}},
      {"\"apples the\"", {}},  // a phrase never runs from one item into the next
      {"\"apple p*\"", {3}},
      {"fox AND dog", {1}},
      {"fox & pie", {}},
      {"fox OR banana", {1, 4}},
      {"fox | banana", {1, 4}},
      {"fox, banana", {1, 4}},
      {"fox ACCRUE banana", {1, 4}},
      {"apple* AND NOT pie", {1, 5}},
      {"apple* !pie", {1, 5}},
      {"NOT apple*", {2, 4}},
      {"(fox OR pie) AND red", {1}},
      {"fox dog", {1}},
      {"FIELD Subject CONTAINS apple", {3}},
      {"field subject contains \"pie recipe\"", {3}},
      {"[Subject] CONTAINS apple*", {1, 3}},
      {"[subject] CONTAINS (apple* OR banana)", {1, 3, 4}},
      {"[Tags] CONTAINS yellow", {4}},
      {"[Body] CONTAINS red", {1}},
      {"fruit", {4, 5}},
      {"[Count] > 12", {3, 4, 5}},
      {"[Count] = 10", {2}},
      {"[Count] <= 10", {1, 2}},
      {"[Count] >= 25", {5}},
      {"[Count] < 5", {}},
      {"[Date] >= 2024-02-01", {2}},
      {"[Date] = 2024-01-15", {1}},
      {"[Date] < 03/01/2024", {1}},
      {"[Count] > 12 AND banana", {4}},
      {"[Count] > 12 OR fox", {1, 3, 4, 5}},
      {"NOT [Count] > 12", {1, 2}},
      {"TERMWEIGHT 50 apple OR pie", {3, 5}},
      {"EXACTCASE Apple", {3, 5}},  // an index without letter case: EXACTCASE changes nothing
      {"2024", {1, 2}},             // time items are words too
      {"10", {2}},                  // and numbers
      {"zebra", {}},
      {"\"and\"", {4}},  // a keyword in quotes is a word
      {"all", {}},       // the view note is not indexed
  };
  // EXPECT rather than ASSERT, so one failing query is named and the rest still run.
  for (const auto &c : cases) EXPECT_EQ(found(c.query), c.expected) << c.query;
}

TEST_F(FullTextTest, StemmedIndexFindsWordForms) {
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  EXPECT_EQ(found("run"), std::set<int>{});
  EXPECT_EQ(found("apples"), std::set<int>{1});
  // No document has changed, but the new option takes effect at once, so the existing index is not
  // merely brought up to date.
  ASSERT_EQ(FTIndex(db_, FT_INDEX_STEM_INDEX, nullptr, nullptr), NOERROR);
  EXPECT_EQ(found("run"), std::set<int>{2});
  // Query words are stemmed as well: documents 3 and 5 hold only "apple", yet "apples" now finds
  // them.
  EXPECT_EQ(found("apples"), (std::set<int>{1, 3, 5}));
  EXPECT_EQ(found("[Subject] CONTAINS apples"), (std::set<int>{1, 3}));
}

TEST_F(FullTextTest, CaseSensitiveIndexKeepsLetterCase) {
  ASSERT_EQ(FTIndex(db_, FT_INDEX_CASE_SENS, nullptr, nullptr), NOERROR);
  // Documents 3 and 5 each hold both spellings, "Apple" and "apple", so either exact form finds
  // both, while "APPLE" is written nowhere.
  EXPECT_EQ(found("EXACTCASE Apple"), (std::set<int>{3, 5}));  // "Apple pie recipe", "Apple Inc"
  EXPECT_EQ(found("EXACTCASE apple"), (std::set<int>{3, 5}));
  EXPECT_EQ(found("EXACTCASE APPLE"), std::set<int>{});
  // Without EXACTCASE a query ignores letter case even on this index.
  EXPECT_EQ(found("apple"), (std::set<int>{3, 5}));
  EXPECT_EQ(found("EXACTCASE Red"), std::set<int>{1});
  // Document 1 has "Red" in its Subject but only "red" in its Body, so the item named in the query
  // decides the result.
  EXPECT_EQ(found("EXACTCASE [Body] CONTAINS Red"), std::set<int>{});
  EXPECT_EQ(found("EXACTCASE [Subject] CONTAINS Red"), std::set<int>{1});
  // Document 1 comes in through "Apples are red" in its Body. The next pattern stands for exactly
  // five letters, so "Apples" no longer fits.
  EXPECT_EQ(found("EXACTCASE App*"), (std::set<int>{1, 3, 5}));
  EXPECT_EQ(found("EXACTCASE Ap?le"), (std::set<int>{3, 5}));
}

TEST_F(FullTextTest, BreaksMakeSentenceAndParagraphQueries) {
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  // An index made without FT_INDEX_PSW holds no breaks. The query gets a status of its own, so the
  // caller can tell this from a search with no hits.
  EXPECT_EQ(search(db_, "fox SENTENCE dog").status, ERR_FT_NEEDS_PSW);
  ASSERT_EQ(FTIndex(db_, FT_INDEX_PSW, nullptr, nullptr), NOERROR);
  EXPECT_EQ(found("fox SENTENCE dog"), std::set<int>{1});
  // "Apples are red." is the second sentence of the same paragraph, so only PARAGRAPH joins it to
  // the fox.
  EXPECT_EQ(found("fox SENTENCE apples"), std::set<int>{});
  EXPECT_EQ(found("fox PARAGRAPH apples"), std::set<int>{1});
  EXPECT_EQ(found("pie SENTENCE warm"), std::set<int>{});
  EXPECT_EQ(found("pie PARAGRAPH warm"), std::set<int>{3});
  // The dogs are in the second paragraph of document 3's Body, and the pie is in the first.
  EXPECT_EQ(found("pie PARAGRAPH dogs"), std::set<int>{});
  // A side may be a group or a phrase. Here "Bake the apple pie" satisfies it through bake; serve
  // is in the next sentence.
  EXPECT_EQ(found("(bake OR serve) SENTENCE \"apple pie\""), std::set<int>{3});
  // A comparison has no place in the text, so it cannot be a side of SENTENCE and the query is
  // refused as a syntax error.
  EXPECT_EQ(search(db_, "fox SENTENCE [Count] > 2").status, ERR_FT_QUERY_SYNTAX);
}

TEST_F(FullTextTest, StopWordsAreNotIndexed) {
  // The list exercises a comment line, a comment after a word, spaces around a word, a blank line
  // and capitals: "FOX" must take out "fox".
  std::ofstream(path("stop.txt")) << "# common words\nthe\n  FOX  # an animal\n\n";
  FT_INDEX_STATS stats{};
  ASSERT_EQ(FTIndex(db_, 0, "stop.txt", &stats), NOERROR);
  EXPECT_EQ(stats.DocsAdded, 5u);
  EXPECT_EQ(found("fox"), std::set<int>{});
  EXPECT_EQ(found("the"), std::set<int>{});
  EXPECT_EQ(found("dog"), std::set<int>{1});
  // The phrase still matches although "the" in its middle is a stop word.
  EXPECT_EQ(found("\"over the lazy\""), std::set<int>{1});
  // An update without a file keeps the words; another list rebuilds.
  ASSERT_EQ(FTIndex(db_, 0, nullptr, &stats), NOERROR);
  EXPECT_EQ(found("fox"), std::set<int>{});
  std::ofstream(path("stop2.txt")) << "dog\n";
  ASSERT_EQ(FTIndex(db_, 0, "stop2.txt", &stats), NOERROR);
  // All five documents are counted as added although none changed, which shows that a different
  // list made the index anew.
  EXPECT_EQ(stats.DocsAdded, 5u);
  // The new list replaces the old one rather than adding to it: fox is found again and dog is not.
  EXPECT_EQ(found("fox"), std::set<int>{1});
  EXPECT_EQ(found("dog"), std::set<int>{});
  EXPECT_EQ(FTIndex(db_, 0, "missing.txt", &stats), ERR_FT_STOP_FILE);
  char text[200];
  OSLoadString(0, ERR_FT_STOP_FILE, text, sizeof text);
  EXPECT_STREQ(text, "The stop-word file cannot be found or read");
}

TEST_F(FullTextTest, ScoresAreInRangeAndFollowRelevance) {
  // Added before the index is made. Document 6 has the word seven times and little else, so it
  // must rank first.
  add({text("Subject", "apple apple apple"), text("Body", "apple apple apple apple")});
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  const fttest::Results results = search(db_, "apple");
  ASSERT_EQ(results.status, NOERROR);
  ASSERT_TRUE(results.scoresFlag);
  // Fatal on a wrong size, because the lines below read the first entry.
  ASSERT_EQ(results.ids.size(), 3u);
  EXPECT_EQ(numberOf(results.ids[0]), 6);
  EXPECT_EQ(results.scores[0], 255);
  // Scores of word hits run from 255 for the best down to no less than 1, and the hits come in
  // falling order of score.
  for (size_t i = 0; i < results.scores.size(); ++i) {
    EXPECT_GE(results.scores[i], 1);
    if (i) {
      EXPECT_LE(results.scores[i], results.scores[i - 1]);
    }
  }
  // Without FT_SEARCH_SCORES no score bytes; hits found only by value score 0.
  EXPECT_FALSE(search(db_, "apple", 0).scoresFlag);
  const fttest::Results values = search(db_, "[Count] > 12");
  // The size is checked first; with no score bytes at all the loop below would pass without
  // testing anything.
  ASSERT_EQ(values.scores.size(), 3u);
  for (int score : values.scores) EXPECT_EQ(score, 0);
}

TEST_F(FullTextTest, DateOrderBothWaysAndLimit) {
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  // The documents were saved in the order of their numbers, so newest first is 5, 4, 3, 1.
  // Document 2 has neither word.
  EXPECT_EQ(listed("apple* OR banana", FT_SEARCH_SORT_DATE), (std::vector<int>{5, 4, 3, 1}));
  EXPECT_EQ(listed("apple* OR banana", FT_SEARCH_SORT_DATE | FT_SEARCH_SORT_ASCEND), (std::vector<int>{1, 3, 4, 5}));
  // FT_SEARCH_SORT_ASCEND alone gives the same order as together with FT_SEARCH_SORT_DATE.
  EXPECT_EQ(listed("apple* OR banana", FT_SEARCH_SORT_ASCEND), (std::vector<int>{1, 3, 4, 5}));
  // Four documents match, and the limit cuts the list to two.
  EXPECT_EQ(search(db_, "apple* OR banana", FT_SEARCH_SORT_DATE, NULLHANDLE, 2).ids.size(), 2u);
  // Only the number of hits is wanted: count is 3, but no IDs come back.
  const fttest::Results count = search(db_, "apple*", FT_SEARCH_NUMDOCS_ONLY);
  EXPECT_EQ(count.count, 3u);
  EXPECT_TRUE(count.ids.empty());
}

TEST_F(FullTextTest, RestrictionToAnIdTable) {
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  // Documents 3, 1 and 2, out of order. "apple*" matches 1, 3 and 5, so only 1 and 3 are in both;
  // 5 is not in the table and 2 is not a hit.
  const NOTEID some[] = {ids_[2], ids_[0], ids_[1]};
  DHANDLE table = NULLHANDLE;
  ASSERT_EQ(IDCreateTableOf(some, 3, &table), NOERROR);
  std::set<int> numbers;
  for (NOTEID id : search(db_, "apple*", FT_SEARCH_SCORES | FT_SEARCH_REFINE, table).ids) numbers.insert(numberOf(id));
  EXPECT_EQ(numbers, (std::set<int>{1, 3}));
  // Without FT_SEARCH_REFINE the table is not looked at.
  EXPECT_EQ(search(db_, "apple*", FT_SEARCH_SCORES, table).ids.size(), 3u);
  ASSERT_EQ(IDDestroyTable(table), NOERROR);
  // An empty table allows nothing. It must give a good status with no hits, not be taken for no
  // restriction.
  ASSERT_EQ(IDCreateTableOf(nullptr, 0, &table), NOERROR);
  const fttest::Results none = search(db_, "apple*", FT_SEARCH_REFINE, table);
  EXPECT_EQ(none.status, NOERROR);
  EXPECT_EQ(none.count, 0u);
  ASSERT_EQ(IDDestroyTable(table), NOERROR);
}

TEST_F(FullTextTest, QueriesThatDoNotParseNameThePosition) {
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  // Positions count from 1. A missing part at the end is placed just past the last character: "fox
  // AND" has 7, so the error is at 8. Otherwise the position is where the unexpected part starts,
  // such as the 500 at 12 after "TERMWEIGHT ". An unclosed phrase is reported at its opening
  // quote.
  const struct {
    const char *query;
    const char *error;
  } cases[] = {
      {"(fox", "Full-text query error at position 5: ')' expected"},
      {"fox AND", "Full-text query error at position 8: a word or phrase expected at the end of the query"},
      {"\"lazy dog", "Full-text query error at position 1: the phrase has no closing '\"'"},
      {"", "Full-text query error at position 1: the query is empty"},
      {"fox )", "Full-text query error at position 5: ')' not expected here"},
      {"[Count] > abc", "Full-text query error at position 11: a number or date (YYYY-MM-DD) expected"},
      {"FIELD Subject apple", "Full-text query error at position 15: CONTAINS expected after the field name"},
      {"TERMWEIGHT 500 fox", "Full-text query error at position 12: a weight from 0 to 100 expected after TERMWEIGHT"},
      {"OR fox", "Full-text query error at position 1: a word or phrase expected before OR"},
      {"*", "Full-text query error at position 1: a wildcard needs at least one letter before it"},
      {"fox ] dog", "Full-text query error at position 5: ']' without its '['"},
  };
  for (const auto &c : cases) {
    const fttest::Results results = search(db_, c.query);
    EXPECT_EQ(results.status, ERR_FT_QUERY_SYNTAX) << c.query;
    EXPECT_EQ(results.error, c.error) << c.query;
  }
  // FTS5's own syntax and SQL inside a query are only words.
  EXPECT_EQ(found("\"fox OR dog\""), std::set<int>{});
  EXPECT_EQ(found("\"fox\" OR \"banana\""), (std::set<int>{1, 4}));
  // NEAR is looked for as a word here, and no document has it, so the query finds nothing even
  // though document 1 has both fox and dog.
  EXPECT_EQ(found("NEAR(fox dog)"), std::set<int>{});
  // "body:" does not pick an item: document 4 has banana in its Body and is still not found.
  EXPECT_EQ(found("fox* OR body:banana"), std::set<int>{1});
  EXPECT_EQ(found("fox'; DROP TABLE notes; --"), std::set<int>{});
  // Searches must still work after the query with SQL in it.
  EXPECT_EQ(found("dog"), std::set<int>{1});
  EXPECT_EQ(search(db_, "fox").status, NOERROR);
  // A search after a good one leaves no error text.
  EXPECT_EQ(search(db_, "fox").error, "");
}

TEST_F(FullTextTest, DeeplyNestedQueriesRun) {
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  // An odd number of negations comes to a single NOT, so 31 of them before fox give every document
  // but 1.
  std::string nots(31, '!'), nested, closing;
  for (int i = 0; i < 30; ++i) {
    // Every document has a Count above 1, so each of the 30 levels leaves the result as the
    // innermost group gave it.
    nested += "[Count] > 1 AND (";
    closing += ")";
  }
  EXPECT_EQ(found(nots + "fox"), (std::set<int>{2, 3, 4, 5}));
  EXPECT_EQ(found("NOT NOT fox"), std::set<int>{1});
  EXPECT_EQ(found(nested + "banana OR fox" + closing), (std::set<int>{1, 4}));
  const std::string fifteen(15, '!');
  // Fifteen negations outside and fifteen inside make 30, an even number, which leaves fox OR pie:
  // documents 1 and 3.
  EXPECT_EQ(found("[Count] > 1 AND " + fifteen + "(" + fifteen + "(fox OR pie))"), (std::set<int>{1, 3}));
}

TEST_F(FullTextTest, WithoutAnIndexAndAfterDelete) {
  // Searching, asking for the index time and deleting all report the same status while there is no
  // index.
  EXPECT_EQ(search(db_, "fox").status, ERR_FT_NOT_INDEXED);
  TIMEDATE when{};
  EXPECT_EQ(FTGetLastIndexTime(db_, &when), ERR_FT_NOT_INDEXED);
  EXPECT_EQ(FTDeleteIndex(db_), ERR_FT_NOT_INDEXED);
  // FT_INDEX_AUTOOPTIONS also works when there is no earlier index to take options from.
  ASSERT_EQ(FTIndex(db_, FT_INDEX_AUTOOPTIONS, nullptr, nullptr), NOERROR);
  EXPECT_EQ(FTGetLastIndexTime(db_, &when), NOERROR);
  EXPECT_EQ(found("fox"), std::set<int>{1});
  ASSERT_EQ(FTDeleteIndex(db_), NOERROR);
  EXPECT_EQ(search(db_, "fox").status, ERR_FT_NOT_INDEXED);
  // Compacting gives the space back and keeps the documents.
  EXPECT_EQ(NSFDbCompact("ft.nsf", 0, nullptr), NOERROR);
  char text[200];
  OSLoadString(0, ERR_FT_NOT_INDEXED, text, sizeof text);
  EXPECT_STREQ(text, "The database is not full-text indexed");
}

TEST_F(FullTextTest, BadHandlesAreStatuses) {
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  DWORD count = 0;
  DHANDLE results = NULLHANDLE;
  // Each call below has one bad argument and the rest good, so the status can only come from that
  // one.
  EXPECT_EQ(FTSearch(db_, 0x1234, NULLHANDLE, "fox", 0, 0, NULLHANDLE, &count, &results), ERR_FT_BAD_SEARCH);
  DHANDLE context = NULLHANDLE;
  ASSERT_EQ(FTOpenSearch(&context), NOERROR);
  EXPECT_EQ(FTSearch(0x7777, context, NULLHANDLE, "fox", 0, 0, NULLHANDLE, &count, &results), ERR_BAD_DBHANDLE);
  EXPECT_EQ(FTSearch(db_, context, NULLHANDLE, nullptr, 0, 0, NULLHANDLE, &count, &results), ERR_BAD_PARAMETER);
  // FT_SEARCH_REFINE is needed here, as without it the table handle would not be looked at.
  EXPECT_EQ(FTSearch(db_, context, NULLHANDLE, "fox", FT_SEARCH_REFINE, 0, 0x0999, &count, &results),
            ERR_BAD_IDTABLE);
  EXPECT_EQ(FTCloseSearch(context), NOERROR);
  // The first close ends the handle, so a second one is reported as a bad search.
  EXPECT_EQ(FTCloseSearch(context), ERR_FT_BAD_SEARCH);
  EXPECT_EQ(FTIndex(0x7777, 0, nullptr, nullptr), ERR_BAD_DBHANDLE);
}

}  // namespace
