// Distinguished names: tables of names in both directions, with and without
// templates, odd input (blanks, empty components, a lone common name, names
// without a common name), the round trip, and the C API's buffer contract.
#include <string>

#include <gtest/gtest.h>

#include "notes/api/names.h"
#include "notes/api/status.h"
#include "notes/names/distinguished_name.h"

namespace {

// One row of a table. A null templateName means no template, while an empty one is passed on as an
// empty text; both leave a flat name flat.
struct NameCase {
  const char *name;
  const char *templateName;
  const char *expected;
};

// Runs one conversion that must succeed and checks the reported length against the text, so each
// row of the tables also tests that the length leaves out the terminating zero.
std::string canonicalize(const char *name, const char *templateName) {
  char out[MAXUSERNAME];
  // A value that no name in the tables has as its length, so a call that forgets to set it is
  // noticed.
  WORD length = 999;
  EXPECT_EQ(DNCanonicalize(0, templateName, name, out, sizeof out, &length), NOERROR) << name;
  EXPECT_EQ(length, std::string(out).size());
  return out;
}

// The opposite direction, with the same checks on status and length.
std::string abbreviate(const char *name, const char *templateName) {
  char out[MAXUSERNAME];
  WORD length = 999;
  EXPECT_EQ(DNAbbreviate(0, templateName, name, out, sizeof out, &length), NOERROR) << name;
  EXPECT_EQ(length, std::string(out).size());
  return out;
}

TEST(DistinguishedNames, CanonicalForms) {
  // Parts without a label get one from their place: the first is the common name, the last the
  // organization, those between them organizational units. US at the end becomes the country when
  // another organization part stands before it, so John Smith/Acme/US gives O=Acme/C=US, but John
  // Smith/US gives O=US. Labels that are given are kept, in capitals, and may be mixed with bare
  // parts.
  const NameCase cases[] = {
      {"John Smith/Sales/Acme/US", nullptr, "CN=John Smith/OU=Sales/O=Acme/C=US"},
      {"John Smith/Acme/US", nullptr, "CN=John Smith/O=Acme/C=US"},
      {"John Smith/Acme", nullptr, "CN=John Smith/O=Acme"},
      {"John Smith/East/Sales/Acme", nullptr, "CN=John Smith/OU=East/OU=Sales/O=Acme"},
      {"John Smith/US", nullptr, "CN=John Smith/O=US"},  // one organization part is never a country
      {"CN=John Smith/OU=Sales/O=Acme/C=US", nullptr, "CN=John Smith/OU=Sales/O=Acme/C=US"},
      {"cn=John Smith/ou=Sales/o=Acme/c=US", nullptr, "CN=John Smith/OU=Sales/O=Acme/C=US"},
      {"CN = John Smith / OU = Sales / O = Acme", nullptr, "CN=John Smith/OU=Sales/O=Acme"},
      {"  John Smith / Sales / Acme  ", nullptr, "CN=John Smith/OU=Sales/O=Acme"},
      {"CN=John/Sales/O=Acme", nullptr, "CN=John/OU=Sales/O=Acme"},
      {"John Smith//Acme/", nullptr, "CN=John Smith/O=Acme"},  // empty components dropped
      {"CN=/O=Acme", nullptr, "O=Acme"},
      {"John Smith", nullptr, "John Smith"},  // a lone common name is a flat name
      {"CN=John Smith", nullptr, "CN=John Smith"},
      {"/Acme", nullptr, "O=Acme"},  // a leading slash: no common name
      {"/Sales/Acme", nullptr, "OU=Sales/O=Acme"},
      {"/Acme/US", nullptr, "O=Acme/C=US"},
      {"*/Sales/Acme", nullptr, "*/OU=Sales/O=Acme"},
      {"Foo=Bar/Acme", nullptr, "CN=Foo=Bar/O=Acme"},  // not a label
      {"CN=John/G=John/S=Smith/O=Acme", nullptr, "CN=John/G=John/S=Smith/O=Acme"},
      {"", nullptr, ""},
      {" / // ", nullptr, ""},
      // A template gives a flat name its organization path, and nothing else.
      {"Ann", "CN=Me/OU=Sales/O=Acme", "CN=Ann/OU=Sales/O=Acme"},
      {"Ann", "Me/Sales/Acme/US", "CN=Ann/OU=Sales/O=Acme/C=US"},
      {"Ann", "O=Acme", "CN=Ann/O=Acme"},
      {"Ann", "/Acme", "CN=Ann/O=Acme"},
      {"Ann", "Me", "Ann"},
      {"Ann", "", "Ann"},
      {"Ann/Dev/Acme", "CN=Me/OU=Sales/O=Other", "CN=Ann/OU=Dev/O=Acme"},
      {"CN=Ann/O=Acme", "CN=Me/O=Other", "CN=Ann/O=Acme"},
      {"*", "CN=Me/O=Acme", "*"},
  };
  // A null template is printed as an empty text, because a null character pointer must not be
  // streamed.
  for (const NameCase &c : cases)
    EXPECT_EQ(canonicalize(c.name, c.templateName), c.expected) << c.name << " | " << (c.templateName ? c.templateName : "");
}

TEST(DistinguishedNames, AbbreviatedForms) {
  // The labels CN, OU, O and C are dropped, but G and S stay, since their place would not tell
  // what they are. A name without a common name begins with a slash: Acme alone would be read back
  // as a flat name, /Acme as O=Acme.
  const NameCase cases[] = {
      {"CN=John Smith/OU=Sales/O=Acme/C=US", nullptr, "John Smith/Sales/Acme/US"},
      {"John Smith/Sales/Acme/US", nullptr, "John Smith/Sales/Acme/US"},
      {"cn=John Smith/o=Acme", nullptr, "John Smith/Acme"},
      {" John Smith / Acme ", nullptr, "John Smith/Acme"},
      {"CN=John Smith", nullptr, "John Smith"},
      {"John Smith", nullptr, "John Smith"},
      {"O=Acme", nullptr, "/Acme"},
      {"OU=Sales/O=Acme", nullptr, "/Sales/Acme"},
      {"CN=John/G=John/S=Smith/O=Acme", nullptr, "John/G=John/S=Smith/Acme"},
      {"*/OU=Sales/O=Acme", nullptr, "*/Sales/Acme"},
      {"CN=John//O=Acme", nullptr, "John/Acme"},
      {"", nullptr, ""},
      // Under a template, a name of exactly its organization path keeps only its common name.
      {"CN=Ann/OU=Sales/O=Acme", "CN=Me/OU=Sales/O=Acme", "Ann"},
      {"CN=Ann/OU=Sales/O=Acme", "cn=me/ou=sales/o=ACME", "Ann"},
      {"Ann/Sales/Acme", "Me/Sales/Acme", "Ann"},
      {"CN=Ann/OU=Sales/O=Acme", "CN=Me/OU=Dev/O=Acme", "Ann/Sales/Acme"},
      {"CN=Ann/OU=Sales/O=Acme", "CN=Me/O=Acme", "Ann/Sales/Acme"},
      {"CN=Ann/O=Acme", "CN=Me/OU=Sales/O=Acme", "Ann/Acme"},
      {"O=Acme", "CN=Me/O=Acme", "/Acme"},
      {"Ann", "CN=Me/O=Acme", "Ann"},
  };
  // Under a template the whole path has to agree. CN=Ann/OU=Sales/O=Acme stays Ann/Sales/Acme
  // under CN=Me/O=Acme, because a bare Ann would be expanded there to CN=Ann/O=Acme, another name.
  for (const NameCase &c : cases)
    EXPECT_EQ(abbreviate(c.name, c.templateName), c.expected) << c.name << " | " << (c.templateName ? c.templateName : "");
}

// Hierarchical names only: under a hierarchical template a flat name becomes
// hierarchical by design.
TEST(DistinguishedNames, AbbreviatingAndCanonicalizingUnderOneTemplateIsLossless) {
  // These are already in canonical form, with labels in capitals and no stray blanks, because the
  // result of the round trip is compared with them character for character.
  const char *names[] = {"CN=Ann/OU=Sales/O=Acme", "CN=Ann/OU=Dev/O=Acme", "CN=Ann/O=Acme/C=US",
                         "CN=Bob/OU=East/OU=Sales/O=Acme", "O=Acme", "OU=Sales/O=Acme", "*/O=Acme"};
  const char *templates[] = {"", "CN=Me/OU=Sales/O=Acme", "CN=Me/O=Acme/C=US", "CN=Me/O=Other"};
  for (const char *templateName : templates) {
    for (const char *name : names) {
      // Both directions must use the same template. Under CN=Me/OU=Sales/O=Acme the first name
      // shrinks to Ann and gets its path back from the template; under CN=Me/O=Other it becomes
      // Ann/Sales/Acme and its labels are found again by place.
      const std::string shortForm = abbreviate(name, templateName);
      EXPECT_EQ(canonicalize(shortForm.c_str(), templateName), name) << name << " | " << templateName;
    }
  }
}

TEST(DistinguishedNames, SameNameAndCommonName) {
  // Names are equal across the two forms and without regard to case. A null name equals an empty
  // one, but a flat name does not equal a hierarchical one with the same common name.
  EXPECT_TRUE(DNEqual("John Smith/Acme", "cn=john smith/o=ACME"));
  EXPECT_TRUE(DNEqual("", nullptr));
  EXPECT_FALSE(DNEqual("John Smith/Acme", "John Smith/Other"));
  EXPECT_FALSE(DNEqual("John Smith", "CN=John Smith/O=Acme"));
  EXPECT_EQ(notesrt::commonName("CN=John Smith/O=Acme"), "John Smith");
  EXPECT_EQ(notesrt::commonName("Srv/Acme"), "Srv");
  EXPECT_EQ(notesrt::commonName("Flat"), "Flat");
  // Without a common name the result is empty, not the first component.
  EXPECT_EQ(notesrt::commonName("O=Acme"), "");
}

TEST(DistinguishedNames, BuffersAreNeverOverrunAndNamesNeverCut) {
  char out[16];
  WORD length = 7;
  // "CN=Ann/O=Acme" is 13 characters: it fits 14 bytes and not 13.
  EXPECT_EQ(DNCanonicalize(0, nullptr, "Ann/Acme", out, 14, &length), NOERROR);
  EXPECT_STREQ(out, "CN=Ann/O=Acme");
  EXPECT_EQ(length, 13);
  // One byte too few gives an empty text and length 0. A cut name could be taken for somebody
  // else's, so nothing of it is handed out.
  EXPECT_EQ(DNCanonicalize(0, nullptr, "Ann/Acme", out, 13, &length), ERR_NAME_TOO_LONG);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(length, 0);
  // Ann/Acme has 8 characters and needs 9 bytes with its terminating zero. The length pointer may
  // be null.
  EXPECT_EQ(DNAbbreviate(0, nullptr, "CN=Ann/O=Acme", out, 8, nullptr), ERR_NAME_TOO_LONG);
  EXPECT_EQ(DNAbbreviate(0, nullptr, "CN=Ann/O=Acme", out, 9, nullptr), NOERROR);
  EXPECT_STREQ(out, "Ann/Acme");
  // A null name counts as an empty one and succeeds, unlike a null output buffer further down.
  EXPECT_EQ(DNAbbreviate(0, nullptr, nullptr, out, sizeof out, &length), NOERROR);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(DNAbbreviate(1, nullptr, "Ann", out, sizeof out, &length), ERR_BAD_PARAMETER);
  EXPECT_EQ(DNCanonicalize(0, nullptr, "Ann", nullptr, 10, &length), ERR_BAD_PARAMETER);
  // A size of zero has no room even for the terminating zero, so it is a bad parameter and not a
  // name that is too long.
  EXPECT_EQ(DNCanonicalize(0, nullptr, "Ann", out, 0, &length), ERR_BAD_PARAMETER);
}

}  // namespace
