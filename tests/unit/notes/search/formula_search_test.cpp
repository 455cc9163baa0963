// NSFSearch with a selection formula: a table of formulas over one set of
// documents (texts, lists, numbers, dates, @functions, note facts), class and
// since-time together with a formula, the non-matches a since-time reports,
// and formula handles that hold no compiled formula.
#include "tests/unit/notes/views/view_fixture.h"

namespace {

using namespace viewtest;

// Each test gets a database of four documents and one form. A formula goes through run(), which
// compiles it, searches and collects ids and flags; subjects() turns the ids into a short text
// such as abd that a table can hold.
class FormulaSearchTest : public storetest::DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    db_ = createAndOpen("search.nsf");
    // The title is set because one of the formulas reads it through @DbTitle.
    char info[NSF_INFO_SIZE] = "";
    NSFDbInfoModify(info, INFOPARSE_TITLE, "Orders");
    NSFDbInfoSet(db_, info);
    // Dates without a time: 2000-01-01, 2001-01-15, 2000-02-10, 2001-06-01.
    save("a", "Order", 250, {"red", "blue"}, at(2451545, ALLDAY));
    // Days are counted as Julian day numbers: 2451925 is 380 after 2451545, the 366 days of the
    // year 2000 and 14 more, so 2001-01-15.
    save("b", "Order", 1200, {"green"}, at(2451925, ALLDAY));
    save("c", "Invoice", 90.5, {"Blue"}, at(2451585, ALLDAY));
    // The lower-case order and the upper-case RED are there so that comparisons without regard to
    // case have something to find.
    save("d", "order", 5000, {"yellow", "RED"}, at(2452062, ALLDAY));
    storetest::saveNote(db_, {text("Subject", "f"), text("Form", "Order")}, NOTE_CLASS_FORM);
  }
  void TearDown() override {
    // The database is closed before the base class cleans up its directory.
    if (db_) NSFDbClose(db_);
    DataDirectoryTest::TearDown();
  }
  // The subject is also the key in ids_, and a single letter, so that the found subjects can
  // simply be joined.
  void save(const char *subject, const char *form, double amount, const std::vector<std::string> &colours,
            TIMEDATE when) {
    ids_[subject] = storetest::saveNote(db_, {text("Subject", subject), text("Form", form), number("Amount", amount),
                                              texts("Colours", colours), time("Due", when)});
  }
  struct Match {
    NOTEID id;
    BYTE flags;
  };
  // An empty formula leaves the handle null, and the search then goes by class and time alone. The
  // status comes back through the pointer so that a test can judge it; the compiled formula stays
  // the caller's and is freed here.
  std::vector<Match> run(const std::string &formula, WORD classes, const TIMEDATE *since, STATUS *status) {
    DHANDLE compiled = NULLHANDLE;
    if (!formula.empty()) {
      compiled = compile(formula);
      EXPECT_NE(compiled, NULLHANDLE) << formula;
    }
    std::vector<Match> found;
    *status = NSFSearch(
        db_, compiled, "Search", 0, classes, since,
        [](void *context, const SEARCH_MATCH *match, const ITEM_TABLE *) -> STATUS {
          // The callback is a plain function pointer and can capture nothing, so the result list
          // travels through the context argument.
          static_cast<std::vector<Match> *>(context)->push_back(Match{match->ID, match->SERetFlags});
          return NOERROR;
        },
        &found, nullptr);
    if (compiled) OSMemFree(compiled);
    return found;
  }
  // The subjects of the documents a formula selects.
  std::string subjects(const std::string &formula, WORD classes = NOTE_CLASS_DOCUMENT) {
    STATUS status = NOERROR;
    std::string out;
    // Matches are joined in the order the search reports them, so an expected text like abcd also
    // fixes that order as the order of saving.
    for (const Match &m : run(formula, classes, nullptr, &status)) {
      // Without a since-time, notes the formula does not select are not reported at all, so no
      // other flag may appear.
      EXPECT_EQ(m.flags, SE_FMATCH);
      for (const auto &[subject, id] : ids_)
        if (id == m.id) out += subject;
      // The form is not in ids_, as SetUp does not keep its id, so it is looked up by a search of
      // its own.
      if (m.id == form()) out += "f";
    }
    EXPECT_EQ(status, NOERROR) << formula;
    return out;
  }
  NOTEID form() {
    NOTEID id = 0;
    STATUS status = NOERROR;
    for (const Match &m : run("", NOTE_CLASS_FORM, nullptr, &status)) id = m.id;
    return id;
  }
  DBHANDLE db_ = 0;
  std::map<std::string, NOTEID> ids_;
};

struct Selection {
  const char *formula;
  const char *subjects;
};

// The amounts are a 250, b 1200, c 90.5 and d 5000. With x as twice the amount, b gives exactly
// 2400 and is not above it, which leaves d. A list equals a text when one of its elements does,
// and a missing item equals the empty text. The @NoteID row relies on c having note id 0xC, so
// another note saved before it in SetUp can break that row.
const Selection kSelections[] = {
    {"SELECT @All", "abcd"},
    {"SELECT Form = \"Order\"", "abd"},  // text compares without regard to case
    {"SELECT Form = \"Order\" & Amount > 1000", "bd"},
    {"SELECT Form = \"Order\" | Amount < 100", "abcd"},
    {"SELECT !(Form = \"Order\")", "c"},
    {"Amount >= 1200", "bd"},  // no SELECT: the formula's value decides
    {"SELECT Colours = \"red\"", "ad"},
    {"SELECT Colours *= \"blue\" : \"green\"", "abc"},
    {"SELECT @IsMember(\"yellow\"; Colours)", "d"},
    {"SELECT @Elements(Colours) = 2", "ad"},
    {"SELECT @Contains(Subject; \"c\") | @Begins(Form; \"Inv\")", "c"},
    {"SELECT Due < [01/01/2001]", "ac"},
    {"SELECT @Year(Due) = 2001", "bd"},
    {"SELECT @Month(Due) = 2", "c"},
    {"SELECT @Adjust(Due; 0; 0; 1; 0; 0; 0) > [12/31/2000]", "bd"},
    {"SELECT @IsAvailable(Amount) & @IsUnavailable(Missing)", "abcd"},
    {"SELECT Missing = \"\"", "abcd"},
    {"SELECT @Text(Amount) = \"90.5\"", "c"},
    {"SELECT @NoteID = \"NT0000000C\"", "c"},
    {"SELECT @DbTitle = \"Orders\" & @Subset(@DbName; -1) = \"search.nsf\"", "abcd"},
    {"x := Amount * 2; SELECT x > 2400", "d"},
    {"SELECT @Created <= @Modified", "abcd"},
    {"SELECT @IsResponseDoc", ""},
    {"SELECT @Uppercase(Form) = \"ORDER\" & @Length(Subject) = 1", "abd"},
    {"SELECT @If(Amount > 1000; Form = \"order\"; @False)", "bd"},
    {"SELECT 1 / 0", ""},  // an @Error selects nothing
    {"SELECT @Error", ""},
};

TEST_F(FormulaSearchTest, FormulasSelectTheDocumentsTheySayTrueFor) {
  for (const Selection &s : kSelections) EXPECT_EQ(subjects(s.formula), s.subjects) << s.formula;
}

TEST_F(FormulaSearchTest, TheClassComesBeforeTheFormula) {
  // Document a fits the formula too, but its class is not asked for. In the second search the form
  // joins a, b and d, because its Form item also says Order.
  EXPECT_EQ(subjects("SELECT Subject = \"f\" | Subject = \"a\"", NOTE_CLASS_FORM), "f");
  EXPECT_EQ(subjects("SELECT Form = \"Order\"", NOTE_CLASS_DOCUMENT | NOTE_CLASS_FORM), "abdf");
}

TEST_F(FormulaSearchTest, ASinceTimeAlsoReportsTheChangedNotesTheFormulaDoesNotSelect) {
  TIMEDATE until{};
  // Takes the time up to which everything has been seen; used as the since-time below, it leaves
  // just the two changes that follow.
  storetest::changedSince(db_, storetest::wildcard(), NOTE_CLASS_ALL, &until);
  ASSERT_EQ(change(db_, ids_["a"], {number("Amount", 7)}), NOERROR);
  ASSERT_EQ(change(db_, ids_["b"], {number("Amount", 7000)}), NOERROR);
  STATUS status = NOERROR;
  const std::vector<Match> found = run("SELECT Amount > 1000", NOTE_CLASS_DOCUMENT, &until, &status);
  ASSERT_EQ(status, NOERROR);
  // Document d has 5000 and would fit, but it did not change and is not reported. Document a
  // changed to 7 and comes as a non-match, so that a caller keeping a list knows to drop it.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, ids_["a"]);
  EXPECT_EQ(found[0].flags, SE_FNOMATCH);
  EXPECT_EQ(found[1].id, ids_["b"]);
  EXPECT_EQ(found[1].flags, SE_FMATCH);
}

TEST_F(FormulaSearchTest, HandlesThatHoldNoCompiledFormulaAreRefused) {
  const auto search = [&](DHANDLE formula) {
    return NSFSearch(
        db_, formula, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr,
        [](void *, const SEARCH_MATCH *, const ITEM_TABLE *) -> STATUS { return NOERROR; }, nullptr, nullptr);
  };
  // No block belongs to this handle, which is a different status from a real block whose contents
  // are no formula.
  EXPECT_EQ(search(0x1234), ERR_SEARCH_FORMULA);
  DHANDLE garbage = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, 64, &garbage), NOERROR);
  std::memset(OSLock(garbage), 0x5A, 64);
  OSUnlock(garbage);
  EXPECT_EQ(search(garbage), ERR_FORMULA_BAD_FORM);
  OSMemFree(garbage);
  // A block cut shorter than the form it begins.
  const DHANDLE good = compile("SELECT Amount > 1 & Form = \"Order\"");
  DWORD size = 0;
  OSMemGetSize(good, &size);
  DHANDLE cut = NULLHANDLE;
  // Three bytes are missing at the end while the beginning is copied exactly, so nothing but the
  // length can give the block away.
  ASSERT_EQ(OSMemAlloc(0, size - 3, &cut), NOERROR);
  std::memcpy(OSLock(cut), OSLock(good), size - 3);
  OSUnlock(cut);
  OSUnlock(good);
  EXPECT_EQ(search(cut), ERR_SEARCH_FORMULA);
  // The uncut block is still accepted, which shows that the refusal came from the cut and not from
  // the formula.
  EXPECT_EQ(search(good), NOERROR);
  OSMemFree(cut);
  OSMemFree(good);
}

}  // namespace
