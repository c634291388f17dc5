#include "platform/dos/dos_names.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::dos::AssignDosNames;
using platform::dos::FcbMatches;
using platform::dos::IsValidShortName;
using platform::dos::PatternToFcb;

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
  EXPECT_EQ(NamesOf({GetParam().hostName})[GetParam().hostName], GetParam().dosName) << GetParam().hostName;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosAlias,
    testing::Values(AliasCase{"photo.jpg", "PHOTO.JPG"}, AliasCase{"PHOTO.JPG", "PHOTO.JPG"},
                    AliasCase{"Readme", "README"}, AliasCase{"photo.jpeg", "PHOTO~1.JPE"},
                    AliasCase{"My Holiday Pictures.jpg", "MYHOLI~1.JPG"}, AliasCase{".bashrc", "BASHRC~1"},
                    AliasCase{".config.old", "CONFIG~1.OLD"}, AliasCase{"archive.tar.gz", "ARCHIV~1.GZ"},
                    AliasCase{"a.b.c", "AB~1.C"}, AliasCase{"a+b.jpg", "A_B~1.JPG"},
                    AliasCase{"[x];=.bmp", "_X___~1.BMP"}, AliasCase{"con.txt", "CON~1.TXT"},
                    AliasCase{"lpt1", "LPT1~1"}, AliasCase{"nul", "NUL~1"}, AliasCase{"foo.", "FOO~1"},
                    AliasCase{"abcdefghi", "ABCDEF~1"}, AliasCase{"caf\xC3\xA9.jpg", "CAF_~1.JPG"},
                    AliasCase{"x.j p e g", "X~1.JPE"}, AliasCase{"photo.jp+", "PHOTO~1.JP_"},
                    AliasCase{"   .jpg", "_~1.JPG"}));

struct CollisionCase {
  std::vector<std::string> hostNames;
  std::map<std::string, std::string> expected;
};

class DosCollision : public testing::TestWithParam<CollisionCase> {};

TEST_P(DosCollision, FirstInOrderKeepsTheName) {
  EXPECT_EQ(NamesOf(GetParam().hostNames), GetParam().expected);
  std::vector<std::string> reversed(GetParam().hostNames.rbegin(), GetParam().hostNames.rend());
  EXPECT_EQ(NamesOf(reversed), GetParam().expected) << "the order of the listing does not matter";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosCollision,
    testing::Values(
        // Case-twins: the first in byte order keeps the plain name.
        CollisionCase{{"a.jpg", "A.JPG"}, {{"A.JPG", "A.JPG"}, {"a.jpg", "A9C32~1.JPG"}}},
        // Two long names with one alias.
        CollisionCase{{"photographs.jpg", "photograph.jpg"},
                      {{"photograph.jpg", "PHOTOG~1.JPG"}, {"photographs.jpg", "PH4FEC~1.JPG"}}},
        // A plain name beats an alias, even one earlier in byte order.
        CollisionCase{{"PHOTO~1.JPE", "photo.jpeg"},
                      {{"PHOTO~1.JPE", "PHOTO~1.JPE"}, {"photo.jpeg", "PHE6BA~1.JPE"}}},
        // Different names stay apart.
        CollisionCase{{"photo.jpeg", "photo.jpe", "photo.jpg"},
                      {{"photo.jpeg", "PHOTO~1.JPE"}, {"photo.jpe", "PHOTO.JPE"}, {"photo.jpg", "PHOTO.JPG"}}}));

TEST(DosCollision, AllNamesUniqueInACrowd) {
  std::vector<std::string> hostNames;
  for (int i = 0; i < 300; ++i) {
    hostNames.push_back("Holiday picture " + std::to_string(i) + ".jpeg");
    hostNames.push_back("holiday picture " + std::to_string(i) + ".JPEG");
  }
  hostNames.push_back("HOLIDA~1.JPE");
  auto entries = AssignDosNames(hostNames);
  ASSERT_EQ(entries.size(), hostNames.size());
  std::vector<std::string> dosNames;
  for (const auto& entry : entries) {
    EXPECT_TRUE(IsValidShortName(entry.dosName)) << entry.hostName << " -> " << entry.dosName;
    dosNames.push_back(entry.dosName);
  }
  std::sort(dosNames.begin(), dosNames.end());
  EXPECT_EQ(std::adjacent_find(dosNames.begin(), dosNames.end()), dosNames.end());
}

struct StabilityCase {
  std::vector<std::string> siblings;
  bool keepsAlias;
};

class DosAliasStability : public testing::TestWithParam<StabilityCase> {};

TEST_P(DosAliasStability, SiblingsComeAndGo) {
  std::vector<std::string> names = GetParam().siblings;
  names.push_back("photo.jpeg");
  EXPECT_EQ(NamesOf(names)["photo.jpeg"] == "PHOTO~1.JPE", GetParam().keepsAlias);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosAliasStability,
    testing::Values(StabilityCase{{}, true}, StabilityCase{{"photo.jpe", "photo.jpg", "PHOTO.JPEG.bak"}, true},
                    StabilityCase{{"photo.jpeg2", "photo.jpegs", "zebra crossing.jpeg"}, true},
                    StabilityCase{{"photo.jpeg~", "photos.jpeg"}, true},
                    // The documented exceptions: the newcomer wants the very
                    // alias and comes first (plain, or earlier in byte order).
                    StabilityCase{{"PHOTO~1.JPE"}, false}, StabilityCase{{"Photo.jpeg"}, false}));

struct PatternCase {
  const char* pattern;
  const char* fcb;  // nullptr: refused
};

class DosPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(DosPattern, FcbForm) {
  std::string fcb;
  bool accepted = PatternToFcb(GetParam().pattern, fcb);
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
