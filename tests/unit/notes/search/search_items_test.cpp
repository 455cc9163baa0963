// The items a search reads of each note: what a compiled formula names
// (static names, and the forms that find a name only while running), and
// pages read with only those items (and the summary items) selecting the same
// notes with the same summaries as pages read with every item, dense and
// sparse pages, through NSFSearch too.
#include <gtest/gtest.h>

#include <algorithm>

#include "notes/formula/compiled_form.h"
#include "notes/formula/functions.h"
#include "notes/search/search_page.h"
#include "notes/search/selection.h"
#include "tests/unit/notes/views/view_fixture.h"

namespace {

using namespace viewtest;
using notesrt::formula::CompiledFormula;
using notesrt::formula::FormWriter;
using notesrt::formula::Op;

// The compiled bytes of a formula text.
std::vector<std::uint8_t> compiled(const std::string &text) {
  // The block belongs to this function: its bytes are copied out while it is locked, then it is
  // unlocked and freed, so callers get a plain vector and have no handle to release.
  const DHANDLE handle = compile(text);
  EXPECT_NE(handle, NULLHANDLE) << text;
  DWORD size = 0;
  OSMemGetSize(handle, &size);
  const auto *bytes = static_cast<const std::uint8_t *>(OSLock(handle));
  std::vector<std::uint8_t> out(bytes, bytes + size);
  OSUnlock(handle);
  OSMemFree(handle);
  return out;
}

// The lookup result is dereferenced at once, so the name must be one that findFunction knows.
std::uint8_t idOf(const char *function) { return notesrt::formula::findFunction(function)->id; }

// Code the compiler never makes: SELECT function(<argument>) where the field
// name is a text or an expression, and a variable read before any assignment.
std::vector<std::uint8_t> handMade(const char *function, const std::vector<std::string> &parts) {
  // The code is written operands first. {"Bo", "dy"} becomes Text "Bo", Text "dy", Add, then the
  // call, so the name "Body" exists only once the formula runs. A single part writes no Add and
  // leaves a plain text as the argument. parts must hold at least one entry.
  FormWriter writer;
  writer.text(Op::Text, parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    writer.text(Op::Text, parts[i]);
    writer.op(Op::Add);
  }
  // The argument count stays 1 however many parts there are, because the Adds have already folded
  // them into one value.
  writer.call(idOf(function), 1);
  writer.op(Op::StatementSelect);
  writer.endStatement();
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(writer.finish(out));
  return out;
}
// Built by hand as Amount > 100 with Amount read through Op::Variable and nothing assigned to it.
// The reference test expects "Amount" among the names, so the item still gets read.
std::vector<std::uint8_t> unassignedVariable() {
  FormWriter writer;
  writer.name(Op::Variable, "Amount");
  writer.number(100);
  writer.op(Op::Greater);
  writer.op(Op::StatementSelect);
  writer.endStatement();
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(writer.finish(out));
  return out;
}

// For compiled formulas the label is the source text itself; for hand-made ones it is a
// description. The page test relies on its first character: a label starts with '@' exactly when
// the formula finds its item name while running.
struct Formula {
  const char *label;
  std::vector<std::uint8_t> bytes;
};

// The order is part of the contract: the reference test walks this list beside its own table, row
// by row. A formula added here needs a row at the same place there, and a label with '@' in front
// only if its names are computed.
std::vector<Formula> formulas() {
  std::vector<Formula> all;
  for (const char *text :
       {"SELECT @All", "SELECT Form = \"Order\" & Amount > 100", "SELECT form = \"order\"", "SELECT AMOUNT > 1000",
        "SELECT @IsAvailable(Body)", "SELECT @IsUnavailable(Amount)", "SELECT Body = \"secret\"",
        "SELECT @IsResponseDoc", "SELECT !@IsResponseDoc & Amount < 5000", "x := Amount * 2; SELECT x > 2400",
        "FIELD Amount := 1; SELECT Amount = 1 & Colours = \"red\"", "SELECT @NoteID = \"NT00000008\"",
        "SELECT Missing = \"\"", "SELECT @Created <= @Modified & Subject != \"c\"",
        "SELECT N1 = 1 | N2 = 1 | N3 = 1 | N4 = 1 | N5 = 1 | N6 = 1 | N7 = 1 | N8 = 1 | amount > 1000"})
    all.push_back({text, compiled(text)});
  all.push_back({"@IsAvailable of a text", handMade("@IsAvailable", {"Body"})});
  all.push_back({"@IsAvailable of a sum", handMade("@IsAvailable", {"Bo", "dy"})});
  all.push_back({"@IsUnavailable of a sum", handMade("@IsUnavailable", {"Am", "ount"})});
  all.push_back({"a variable read unassigned", unassignedVariable()});
  return all;
}

CompiledFormula loaded(const std::vector<std::uint8_t> &bytes) {
  CompiledFormula formula;
  EXPECT_EQ(formula.load(bytes.data(), bytes.size()), NOERROR);
  return formula;
}

// What itemReferences() should report for one formula. names is compared only when computed is
// false, since a list that cannot be complete proves nothing.
struct References {
  const char *label;
  bool computed;
  bool response;
  std::vector<std::string> names;
};

TEST(ItemReferencesTest, StaticNamesAreListedAndNamesFoundWhileRunningAreNot) {
  const std::vector<Formula> all = formulas();
  // Names are compared as whole vectors, so their order, spelling and number all count. "AMOUNT"
  // stays in the formula's own case, and the FIELD formula lists Amount once although it both sets
  // and tests it.
  const References expected[] = {
      {"SELECT @All", false, false, {}},
      {"SELECT Form = \"Order\" & Amount > 100", false, false, {"Form", "Amount"}},
      {"SELECT form = \"order\"", false, false, {"form"}},
      {"SELECT AMOUNT > 1000", false, false, {"AMOUNT"}},
      {"SELECT @IsAvailable(Body)", false, false, {"Body"}},
      {"SELECT @IsUnavailable(Amount)", false, false, {"Amount"}},
      {"SELECT Body = \"secret\"", false, false, {"Body"}},
      {"SELECT @IsResponseDoc", false, true, {}},
      {"SELECT !@IsResponseDoc & Amount < 5000", false, true, {"Amount"}},
      {"x := Amount * 2; SELECT x > 2400", false, false, {"Amount", "x"}},  // a variable may be read as a field
      {"FIELD Amount := 1; SELECT Amount = 1 & Colours = \"red\"", false, false, {"Amount", "Colours"}},
      {"SELECT @NoteID = \"NT00000008\"", false, false, {}},
      {"SELECT Missing = \"\"", false, false, {"Missing"}},
      {"SELECT @Created <= @Modified & Subject != \"c\"", false, false, {"Subject"}},
      {"SELECT N1 = 1 | N2 = 1 | N3 = 1 | N4 = 1 | N5 = 1 | N6 = 1 | N7 = 1 | N8 = 1 | amount > 1000",
       false,
       false,
       {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "amount"}},
      {"@IsAvailable of a text", true, false, {}},
      {"@IsAvailable of a sum", true, false, {}},
      {"@IsUnavailable of a sum", true, false, {}},
      {"a variable read unassigned", false, false, {"Amount"}},
  };
  // This has to stop the test on a mismatch, because the loop indexes expected by the size of the
  // other list.
  ASSERT_EQ(all.size(), std::size(expected));
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_STREQ(all[i].label, expected[i].label);
    const notesrt::formula::ItemReferences references = loaded(all[i].bytes).itemReferences();
    EXPECT_EQ(references.computed, expected[i].computed) << all[i].label;
    EXPECT_EQ(references.response, expected[i].response) << all[i].label;
    if (!expected[i].computed) {
      EXPECT_EQ(references.names, expected[i].names) << all[i].label;
    }
  }
  // A formula that was never loaded has no code to look into, and must not report computed names.
  EXPECT_FALSE(CompiledFormula().itemReferences().computed);
}

// Five documents, a to e, each made to catch a different way of reading too few items: names in
// another case, items outside the summary, a response and a repeated name.
class SearchItemsTest : public storetest::DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    db_ = createAndOpen("items.nsf");
    const Item body{"Body", TYPE_TEXT, 0, "secret"};  // not a summary item
    save({text("Subject", "a"), text("Form", "Order"), number("Amount", 250), body,
                           texts("Colours", {"red", "blue"})});
    // b has both FORM and Form, and spells amount in lower case. A choice matched by exact case
    // would miss "amount" for a formula that names Amount.
    save({text("Subject", "b"), text("FORM", "order"), number("amount", 1200), text("Form", "Invoice")});
    // Forms between the documents leave the page sparse in its NOTEID range.
    for (int i = 0; i < 12; ++i) storetest::saveNote(db_, {text("Form", "Order")}, NOTE_CLASS_FORM);
    save({text("Subject", "c"), text("Form", "Invoice"), number("Amount", 90.5), body});
    // d is the one response. Its $REF is a count word of 1 followed by one 16-byte entry, and
    // carries no summary flag, so reading the summary items alone would not bring it in.
    save({text("Subject", "d"), text("Form", "Order"), number("Amount", 5000), texts("Colours", {"RED"}),
          Item{"$REF", TYPE_NOTEREF_LIST, 0, word(1) + std::string(16, '\1')}});
    // e has Amount twice, 1500 and then 1. The first decides, so Amount > 1000 holds for it, and a
    // read that kept only the last one would change the selection.
    save({text("Subject", "e"), number("Amount", 1500), Item{"Amount", TYPE_NUMBER, ITEM_SUMMARY, numberBytes(1)}});
  }
  // The handle is closed before the base fixture tears down, and only if SetUp got as far as
  // opening it.
  void TearDown() override {
    if (db_) NSFDbClose(db_);
    DataDirectoryTest::TearDown();
  }
  // Saves a document; several items of one name are kept.
  void save(const std::vector<Item> &items) {
    NOTEHANDLE note = 0;
    ASSERT_EQ(NSFNoteCreate(db_, &note), NOERROR);
    for (const Item &item : items)
      ASSERT_EQ(NSFItemAppend(note, item.flags, item.name.data(), static_cast<WORD>(item.name.size()), item.type,
                              item.value.data(), static_cast<DWORD>(item.value.size())),
                NOERROR);
    // The flag is needed for notes such as e; without it an update can be refused with
    // ERR_DUPLICATE_ITEMS.
    EXPECT_EQ(NSFNoteUpdate(note, UPDATE_DUPLICATES), NOERROR);
    NSFNoteClose(note);
  }

  DBHANDLE db_ = 0;
};

// The summary items of a note, as a search's summary lists them.
std::vector<std::string> summaryOf(const notesrt::store::NoteRecord &note) {
  // Order and repeats are kept and the value is joined to the name, so comparing two of these
  // lists catches an item that is lost, moved, doubled or altered.
  std::vector<std::string> out;
  for (const notesrt::store::StoredItem &item : note.items)
    if (item.flags & ITEM_SUMMARY) out.push_back(item.name + "=" + item.typedValue);
  return out;
}

// Reads each page twice from the same position, once with every item and once with the chosen
// ones, and requires the same notes, headers and selection. The full page is the reference, so no
// expected results are written down per formula.
TEST_F(SearchItemsTest, PagesOfTheChosenItemsSelectAsPagesOfEveryItem) {
  notesrt::store::DatabaseFile file(path("items.nsf"), 0);
  const notesrt::search::DatabaseFacts facts = notesrt::search::factsOf(file, "items.nsf");
  for (const Formula &f : formulas()) {
    const CompiledFormula formula = loaded(f.bytes);
    // Without the summary only the items the formula needs are chosen; with it the summary items
    // must come too, and are compared below.
    for (const bool summary : {false, true}) {
      // With five documents a page size of 2 gives pages of 2, 2 and 1 notes, which also exercises
      // the paging; 256 takes them in one page across the twelve forms in between.
      for (const size_t pageSize : {size_t{2}, size_t{256}}) {  // dense pages, and one sparse page
        const notesrt::search::ItemChoice choice = notesrt::search::itemsToRead(&formula, summary);
        // Computed names cannot be known before the formula runs, so those formulas must fall back
        // to reading everything, and the others must not.
        EXPECT_EQ(choice.everything, f.label[0] == '@') << f.label;
        NOTEID after = 0;
        std::vector<bool> selectedFull, selectedChosen;
        for (;;) {
          int64_t untilFull = 0, untilChosen = 0;
          const auto full = notesrt::search::searchPage(file, NOTE_CLASS_DOCUMENT, -1, after, pageSize,
                                                        notesrt::search::ItemChoice{}, &untilFull);
          const auto chosen = notesrt::search::searchPage(file, NOTE_CLASS_DOCUMENT, -1, after, pageSize, choice,
                                                          &untilChosen);
          EXPECT_EQ(untilChosen, untilFull);
          ASSERT_EQ(chosen.size(), full.size()) << f.label;
          for (size_t i = 0; i < full.size(); ++i) {
            // The header fields have to match even when no item is chosen, as for SELECT @All,
            // because they do not come from the item list.
            EXPECT_EQ(chosen[i].id, full[i].id);
            EXPECT_EQ(std::memcmp(&chosen[i].oid, &full[i].oid, sizeof full[i].oid), 0);
            EXPECT_EQ(chosen[i].noteClass, full[i].noteClass);
            EXPECT_EQ(chosen[i].privileges, full[i].privileges);
            EXPECT_EQ(chosen[i].changed, full[i].changed);
            bool a = false, b = false;
            EXPECT_EQ(notesrt::search::selects(formula, full[i], facts, &a), NOERROR);
            EXPECT_EQ(notesrt::search::selects(formula, chosen[i], facts, &b), NOERROR);
            selectedFull.push_back(a);
            selectedChosen.push_back(b);
            if (summary) {
              EXPECT_EQ(summaryOf(chosen[i]), summaryOf(full[i])) << f.label;
            }
            // The reverse check: a restricted page must not carry items outside the choice. It is
            // skipped with the summary, which rightly adds other names. Case is ignored, since b's
            // "amount" answers to a chosen "Amount".
            if (!choice.everything && !summary) {
              for (const notesrt::store::StoredItem &item : chosen[i].items) {
                EXPECT_TRUE(std::any_of(choice.names.begin(), choice.names.end(), [&](const std::string &name) {
                  return notesrt::formula::equalNoCase(name, item.name);
                })) << f.label << ": " << item.name;
              }
            }
          }
          // A short page is the last one. The test comes before full.back(), which would be
          // undefined on the empty page that follows when the number of notes is an exact multiple
          // of the page size.
          if (full.size() < pageSize) break;
          after = full.back().id;
        }
        EXPECT_EQ(selectedChosen, selectedFull) << f.label << (summary ? ", summary" : "");
        // Five documents and none of the twelve forms, which also shows that paging neither
        // skipped nor repeated a note.
        EXPECT_EQ(selectedFull.size(), 5u);
      }
    }
  }
}

TEST_F(SearchItemsTest, ASearchReadingOneItemStillDeliversEverySummaryItem) {
  DHANDLE formula = compile("SELECT Amount > 1000");
  ASSERT_NE(formula, NULLHANDLE);
  // The callback is a lambda without captures, so that it can be passed as a plain function
  // pointer; it reaches this struct through the context argument.
  struct Found {
    std::vector<NOTEID> ids;
    std::vector<std::string> names;
  } found;
  ASSERT_EQ(NSFSearch(
                db_, formula, nullptr, SEARCH_SUMMARY, NOTE_CLASS_DOCUMENT, nullptr,
                [](void *context, const SEARCH_MATCH *match, const ITEM_TABLE *summary) -> STATUS {
                  auto *out = static_cast<Found *>(context);
                  out->ids.push_back(match->ID);
                  const auto *bytes = reinterpret_cast<const unsigned char *>(summary);
                  // The table is read byte by byte, low byte first, so nothing depends on
                  // alignment. The item count is the word at offset 2.
                  const WORD count = static_cast<WORD>(bytes[2] | (bytes[3] << 8));
                  // After the 4-byte header comes one pair of length words per item, then the
                  // names and values packed together. For b's four items the first name starts at
                  // 4 + 4 * 4 = 20.
                  size_t at = 4 + 4 * count;
                  std::string names;
                  for (WORD i = 0; i < count; ++i) {
                    // Entry i starts at 4 + 4 * i, name length first: for i = 1 the name length is
                    // in bytes 8 and 9, the value length in bytes 10 and 11.
                    const size_t nameLength = bytes[4 + 4 * i] | (bytes[5 + 4 * i] << 8);
                    const size_t valueLength = bytes[6 + 4 * i] | (bytes[7 + 4 * i] << 8);
                    names += std::string(reinterpret_cast<const char *>(bytes + at), nameLength) + " ";
                    at += nameLength + valueLength;
                  }
                  // Having stepped over each name and value, at must land exactly on the reported
                  // length: no gap, no tail.
                  EXPECT_EQ(at, match->SummaryLength);
                  out->names.push_back(names);
                  return NOERROR;
                },
                &found, nullptr),
            NOERROR);
  OSMemFree(formula);
  // b by its lower-case "amount", e by its first Amount; the summary has
  // every summary item, not the ones the formula read alone.
  ASSERT_EQ(found.ids.size(), 3u);
  EXPECT_EQ(found.names[0], "Subject FORM amount Form ");
  // d matches with 5000. Its $REF is absent because it was saved without the summary flag.
  EXPECT_EQ(found.names[1], "Subject Form Amount Colours ");
  EXPECT_EQ(found.names[2], "Subject Amount Amount ");
}

}  // namespace
