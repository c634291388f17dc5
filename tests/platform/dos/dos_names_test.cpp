/*
 * Checks how host file names become unique DOS names of eight characters plus three, and how DOS
 * wildcards are matched against them. A host name whose uppercase form is a valid short name keeps
 * that form; others get an alias made from their letters and a tail after '~'. AssignDosNames
 * settles clashes within one folder by byte order, after it has honoured names already reserved.
 * Patterns take a separate path: PatternToFcb turns one into a fixed field of 11 characters, and
 * FcbMatches compares a DOS name with that field. The aliases in the tables are fixed values, so a
 * change in how the tail is computed shows up here.
 */
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::dos::AliasOf;
using platform::dos::AssignDosNames;
using platform::dos::DosEntry;
using platform::dos::FcbMatches;
using platform::dos::IsValidShortName;
using platform::dos::PatternToFcb;

// Keyed by host name, so that comparisons do not depend on the order in which AssignDosNames
// returns its entries.
std::map<std::string, std::string> NamesOf(const std::vector<std::string>& hostNames) {
  std::map<std::string, std::string> result;
  for (const auto& entry : AssignDosNames(hostNames)) result[entry.hostName] = entry.dosName;
  return result;
}

struct ShortNameCase {
  const char* name;
  bool valid;
};

class DosShortName : public testing::TestWithParam<ShortNameCase> {};

TEST_P(DosShortName, Validity) { EXPECT_EQ(IsValidShortName(GetParam().name), GetParam().valid) << GetParam().name; }

// Validity is strict: lowercase letters, spaces and bytes outside ASCII are refused, not
// converted. Device names are refused with an extension too, as in NUL.TXT, but the whole base
// must match, so CONS is valid; COM0 is valid as well.
INSTANTIATE_TEST_SUITE_P(Table, DosShortName,
                         testing::Values(ShortNameCase{"PHOTO.JPG", true}, ShortNameCase{"README", true},
                                         ShortNameCase{"ILPNGTMP.$$$", true}, ShortNameCase{"A~1.B", true},
                                         ShortNameCase{"{X}-(1)!.@#%", true}, ShortNameCase{"photo.jpg", false},
                                         ShortNameCase{"ABCDEFGHI", false}, ShortNameCase{"A.JPEG", false},
                                         ShortNameCase{"A.B.C", false}, ShortNameCase{"A B.JPG", false},
                                         ShortNameCase{"A+B.JPG", false}, ShortNameCase{"FOO.", false},
                                         ShortNameCase{".BASHRC", false}, ShortNameCase{"", false},
                                         ShortNameCase{"CON", false}, ShortNameCase{"NUL.TXT", false},
                                         ShortNameCase{"LPT1", false}, ShortNameCase{"COM9.X", false},
                                         ShortNameCase{"COM0", true}, ShortNameCase{"CONS", true},
                                         ShortNameCase{"CAF\xC3\x89", false}));

struct AliasCase {
  const char* hostName;
  const char* dosName;
};

class DosAlias : public testing::TestWithParam<AliasCase> {};

TEST_P(DosAlias, NameAlone) {
  // If the host name were missing from the result, the lookup would give an empty text and the
  // comparison would fail.
  EXPECT_EQ(NamesOf({GetParam().hostName})[GetParam().hostName], GetParam().dosName) << GetParam().hostName;
}

// An alias has up to three characters of the base, '~', a tail of four and up to three characters
// of the last extension. Spaces and extra dots are dropped, so "a.b.c" starts with AB; characters
// DOS refuses become '_', so "a+b.jpg" starts with A_B. A base with nothing left becomes '_'. A
// leading dot does not begin an extension: ".bashrc" has none. Device names such as "con.txt" get
// an alias although their length would fit.
INSTANTIATE_TEST_SUITE_P(
    Table, DosAlias,
    testing::Values(AliasCase{"photo.jpg", "PHOTO.JPG"}, AliasCase{"PHOTO.JPG", "PHOTO.JPG"},
                    AliasCase{"Readme", "README"}, AliasCase{"photo.jpeg", "PHO~Q8X6.JPE"},
                    AliasCase{"My Holiday Pictures.jpg", "MYH~B8MN.JPG"}, AliasCase{".bashrc", "BAS~3M0G"},
                    AliasCase{".config.old", "CON~NA8C.OLD"}, AliasCase{"archive.tar.gz", "ARC~LL2D.GZ"},
                    AliasCase{"a.b.c", "AB~GN69.C"}, AliasCase{"a+b.jpg", "A_B~4TQQ.JPG"},
                    AliasCase{"[x];=.bmp", "_X_~4W2M.BMP"}, AliasCase{"con.txt", "CON~NPU0.TXT"},
                    AliasCase{"lpt1", "LPT~LP0U"}, AliasCase{"nul", "NUL~HGNM"}, AliasCase{"foo.", "FOO~XHF1"},
                    AliasCase{"abcdefghi", "ABC~B75W"}, AliasCase{"caf\xC3\xA9.jpg", "CAF~UC30.JPG"},
                    AliasCase{"x.j p e g", "X~VAGN.JPE"}, AliasCase{"photo.jp+", "PHO~E75E.JP_"},
                    AliasCase{"   .jpg", "_~J3BA.JPG"}));

struct CollisionCase {
  std::vector<std::string> hostNames;
  std::map<std::string, std::string> expected;
};

class DosCollision : public testing::TestWithParam<CollisionCase> {};

TEST_P(DosCollision, FirstInOrderKeepsTheName) {
  EXPECT_EQ(NamesOf(GetParam().hostNames), GetParam().expected);
  // The same names are listed backwards, which must give the same result because byte order
  // decides and not the position in the list.
  std::vector<std::string> reversed(GetParam().hostNames.rbegin(), GetParam().hostNames.rend());
  EXPECT_EQ(NamesOf(reversed), GetParam().expected) << "the order of the listing does not matter";
}

// In the third case 't' (0x74) sorts before '~' (0x7E), so "photo.jpeg" comes first and takes
// PHO~Q8X6.JPE; "pho~q8x6.jpe" finds its uppercase form taken and moves to its own alias. In the
// second case uppercase 'P' sorts before lowercase 'p', so the plain name wins and "photo.jpeg"
// needs another tail, TLPP.
INSTANTIATE_TEST_SUITE_P(
    Table, DosCollision,
    testing::Values(
        // Case twins: the first in byte order keeps the plain name, the other
        // takes its alias.
        CollisionCase{{"a.jpg", "A.JPG"}, {{"A.JPG", "A.JPG"}, {"a.jpg", "A~7DF2.JPG"}}},
        // True clashes with a plain name that looks like an alias: byte order
        // decides, whether the plain name or the alias comes first.
        CollisionCase{{"PHO~Q8X6.JPE", "photo.jpeg"}, {{"PHO~Q8X6.JPE", "PHO~Q8X6.JPE"}, {"photo.jpeg", "PHO~TLPP.JPE"}}},
        CollisionCase{{"pho~q8x6.jpe", "photo.jpeg"}, {{"photo.jpeg", "PHO~Q8X6.JPE"}, {"pho~q8x6.jpe", "PHO~GCQV.JPE"}}},
        // Long names with one basis have aliases of their own.
        CollisionCase{{"photographs.jpg", "photograph.jpg"},
                      {{"photograph.jpg", "PHO~PFKE.JPG"}, {"photographs.jpg", "PHO~94J8.JPG"}}},
        CollisionCase{{"photo.jpeg", "photo.jpe", "photo.jpg"},
                      {{"photo.jpeg", "PHO~Q8X6.JPE"}, {"photo.jpe", "PHOTO.JPE"}, {"photo.jpg", "PHOTO.JPG"}}}));

TEST(DosCollision, AllNamesUniqueInACrowd) {
  std::vector<std::string> hostNames;
  for (int i = 0; i < 300; ++i) {
    // Each pair differs in case alone, so both names yield the same letters and extension, and the
    // tail has to tell them apart.
    hostNames.push_back("Holiday picture " + std::to_string(i) + ".jpeg");
    hostNames.push_back("holiday picture " + std::to_string(i) + ".JPEG");
  }
  // Adds a host name that is already the alias of another entry, which forces at least one true
  // clash among the 601 names.
  hostNames.push_back(AliasOf("Holiday picture 7.jpeg"));
  auto entries = AssignDosNames(hostNames);
  ASSERT_EQ(entries.size(), hostNames.size());
  std::vector<std::string> dosNames;
  for (const auto& entry : entries) {
    EXPECT_TRUE(IsValidShortName(entry.dosName)) << entry.hostName << " -> " << entry.dosName;
    dosNames.push_back(entry.dosName);
  }
  // Sorting puts equal names next to each other, so one pass over neighbours finds any duplicate.
  std::sort(dosNames.begin(), dosNames.end());
  EXPECT_EQ(std::adjacent_find(dosNames.begin(), dosNames.end()), dosNames.end());
}

// 10,000 names with one basis and extension: about n / 2^20 of them meet a
// true clash; far below one in a hundred lose their own alias.
TEST(DosCollision, TrueClashesAreRare) {
  std::vector<std::string> hostNames;
  for (int i = 0; i < 10000; ++i) hostNames.push_back("holiday " + std::to_string(i) + ".jpeg");
  int moved = 0;
  // Counts the names that got something other than their first alias. If tails spread evenly over
  // 2^20 values, 10,000 names form about 50 million pairs and some 48 of them clash, so the limit
  // of 100 leaves about twice that.
  for (const auto& entry : AssignDosNames(hostNames)) moved += entry.dosName != AliasOf(entry.hostName);
  EXPECT_LT(moved, 100);
}

struct StabilityCase {
  std::vector<std::string> siblings;
  bool keepsAlias;
};

class DosAliasStability : public testing::TestWithParam<StabilityCase> {};

TEST_P(DosAliasStability, SiblingsComeAndGo) {
  std::vector<std::string> names = GetParam().siblings;
  // Added last, so that a kept alias cannot come from being first in the list.
  names.push_back("photo.jpeg");
  EXPECT_EQ(NamesOf(names)["photo.jpeg"] == "PHO~Q8X6.JPE", GetParam().keepsAlias);
}

// The alias depends on the host name itself, not on the number of similar siblings as a running
// counter would. "PHOTO.JPEG" and "Photo.jpeg" sort before "photo.jpeg" and still leave its alias
// alone, which shows that the tail depends on case.
INSTANTIATE_TEST_SUITE_P(
    Table, DosAliasStability,
    testing::Values(StabilityCase{{}, true}, StabilityCase{{"photo.jpe", "photo.jpg", "PHOTO.JPEG.bak"}, true},
                    StabilityCase{{"photo.jpeg2", "photo.jpegs", "zebra crossing.jpeg"}, true},
                    StabilityCase{{"photo.jpeg~", "photos.jpeg", "phone.jpeg", "Photo.jpeg", "PHOTO.JPEG"}, true},
                    // Without reservations, a true clash earlier in byte order
                    // wins: the plain name that is the alias.
                    StabilityCase{{"PHO~Q8X6.JPE"}, false}));

// Within a run: a name handed out stays with its host name, and a newcomer
// that wants it, even one first in byte order, takes its next choice.
TEST(DosReservation, NewcomerTakesItsNextChoice) {
  // Each entry gives the host name first and the DOS name it already holds second.
  const std::vector<DosEntry> reserved = {{"photo.jpeg", "PHO~Q8X6.JPE"}, {"a.jpg", "A.JPG"}};
  // Without the reservations "PHO~Q8X6.JPE" and "A.JPG" would win, since uppercase sorts first and
  // both are valid short names as they stand. Here both find their plain name held and fall back
  // to their aliases.
  auto names = AssignDosNames({"PHO~Q8X6.JPE", "photo.jpeg", "A.JPG", "a.jpg"}, reserved);
  std::map<std::string, std::string> got;
  for (const auto& entry : names) got[entry.hostName] = entry.dosName;
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"photo.jpeg", "PHO~Q8X6.JPE"},
                                                      {"PHO~Q8X6.JPE", AliasOf("PHO~Q8X6.JPE")},
                                                      {"a.jpg", "A.JPG"},
                                                      {"A.JPG", AliasOf("A.JPG")}}));
}

TEST(DosReservation, AbsentHostNameStillHoldsItsName) {
  auto names = AssignDosNames({"A.JPG"}, {{"a.jpg", "A.JPG"}});
  // The reserved "a.jpg" blocks the name but is not itself added to the result, which covers the
  // listed host names alone.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].dosName, AliasOf("A.JPG"));
}

struct PatternCase {
  const char* pattern;
  const char* fcb;  // nullptr: refused
};

class DosPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(DosPattern, FcbForm) {
  std::string fcb;
  bool accepted = PatternToFcb(GetParam().pattern, fcb);
  // Stops here on a wrong verdict, so the comparison below is not reached with a null expected
  // text.
  ASSERT_EQ(accepted, GetParam().fcb != nullptr) << GetParam().pattern;
  if (accepted) {
    EXPECT_EQ(fcb, GetParam().fcb);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DosPattern,
                         testing::Values(PatternCase{"*.*", "???????????"}, PatternCase{"*", "????????   "},
                                         PatternCase{"*.jpg", "????????JPG"}, PatternCase{"A*.J*", "A???????J??"},
                                         PatternCase{"a?c.?", "A?C     ?  "}, PatternCase{"AB*CD.X", "AB??????X  "},
                                         PatternCase{"PHOTO.JPG", "PHOTO   JPG"}, PatternCase{"*.", "????????   "},
                                         PatternCase{"ABCDEFGHI", nullptr}, PatternCase{"A.B.C", nullptr},
                                         PatternCase{"A.JPEG", nullptr}, PatternCase{"A+B", nullptr},
                                         PatternCase{"", nullptr}));

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class DosMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(DosMatch, FcbMatching) {
  std::string fcb;
  // A refused pattern would leave nothing meaningful to match, so the test stops before the
  // comparison.
  ASSERT_TRUE(PatternToFcb(GetParam().pattern, fcb));
  EXPECT_EQ(FcbMatches(fcb, GetParam().name), GetParam().matches) << GetParam().pattern << " " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosMatch,
    testing::Values(MatchCase{"*.*", "PHOTO.JPG", true}, MatchCase{"*.*", "README", true},
                    MatchCase{"*.*", "..", true}, MatchCase{"*", "README", true}, MatchCase{"*", "PHOTO.JPG", false},
                    MatchCase{"*", ".", true}, MatchCase{"*.JPG", "PHOTO.JPG", true},
                    MatchCase{"*.JPG", "PHOTO.JPE", false}, MatchCase{"P?OTO.*", "PHOTO.GIF", true},
                    MatchCase{"PHOTO?.JPG", "PHOTO.JPG", true}, MatchCase{"PHOTO?.JPG", "PHOTOS1.JPG", false},
                    MatchCase{"A*", "ABC.TXT", false}, MatchCase{"A*.*", "ABC.TXT", true},
                    MatchCase{"*.J?", "X.JPG", false}, MatchCase{"*.*", "PHOTO~1.JPE", true},
                    MatchCase{"A*.*", ".", false}));

}  // namespace
