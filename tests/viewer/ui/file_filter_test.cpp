// FILE_FILTER and FILE_EXCLUDE: the padded 12-character match and which of
// the two lists wins.
#include "viewer/ui/file_filter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "viewer/startup/option_values.h"
#include "viewer/startup/option_variables.h"
#include "viewer/ui/dir_list.h"

namespace viewer {
namespace {

// A test name from the case's texts: letters and digits, the rest '_'.
std::string Label(std::string text, size_t index) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text + "_" + std::to_string(index);
}

struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};
void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.name << " against " << c.pattern; }

class FilterPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FilterPatternTest, MatchesOnThePaddedForm) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(MatchesFilterPattern(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FilterPatternTest,
    ::testing::Values(PatternCase{"PHOTO.JPG", "*.JPG", true}, PatternCase{"PHOTO.JPG", "*.*", true},
                      PatternCase{"PHOTO.JPG", "*.GIF", false}, PatternCase{"PHOTO.JPG", "P*.J*", true},
                      // A '*' makes the rest of its part '?': letters after it count for nothing.
                      PatternCase{"PHOTO.JPG", "PH*TO.JPG", true}, PatternCase{"PHAROS.JPG", "PH*TO.JPG", true},
                      PatternCase{"PHOTO.JPG", "*O.JPG", true},
                      // A '?' also stands for the padding blanks.
                      PatternCase{"A.JPG", "A?.JPG", true}, PatternCase{"AB.JPG", "?.JPG", false},
                      PatternCase{"PHOTO.JP", "PHOTO.JP?", true}, PatternCase{"PHOTO.JPG", "PHOTO.JP", false},
                      // No dot: an empty extension.
                      PatternCase{"README", "*", true}, PatternCase{"README.TXT", "*", false},
                      PatternCase{"README", "*.*", true}, PatternCase{"README", "README.", true},
                      PatternCase{"photo.jpg", "PHOTO.JPG", true},
                      // An empty pattern matches nothing.
                      PatternCase{"PHOTO.JPG", "", false}, PatternCase{"", "", false}),
    [](const ::testing::TestParamInfo<PatternCase>& info) {
      return Label(std::string(info.param.name) + "_" + info.param.pattern, info.index);
    });

struct FiltersCase {
  const char* filter;
  const char* exclude;
  const char* name;
  bool listed;
};
void PrintTo(const FiltersCase& c, std::ostream* out) { *out << c.name; }

class PassesFiltersTest : public ::testing::TestWithParam<FiltersCase> {};

TEST_P(PassesFiltersTest, ExcludeWinsOverFilter) {
  const FiltersCase& c = GetParam();
  ResetOptionVariables();
  // The lists as the options file stores them.
  ASSERT_FALSE(ParseFileFilter(c.filter, options.FILE_FILTER, options.fileFilterLast).has_value());
  if (*c.exclude) {
    ASSERT_FALSE(ParseFileFilter(c.exclude, options.FILE_EXCLUDE, options.fileExcludeLast).has_value());
  }
  EXPECT_EQ(PassesFilters(c.name), c.listed) << c.name;
  ResetOptionVariables();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PassesFiltersTest,
    ::testing::Values(FiltersCase{"*.*", "", "A.JPG", true}, FiltersCase{"*.JPG,*.GIF", "", "A.GIF", true},
                      FiltersCase{"*.JPG,*.GIF", "", "A.PNG", false},
                      // Matching both lists: not listed.
                      FiltersCase{"*.JPG", "A*.JPG", "ABC.JPG", false}, FiltersCase{"*.JPG", "A*.JPG", "BC.JPG", true},
                      FiltersCase{"*.*", "*.BAK,*.TMP", "X.TMP", false}, FiltersCase{"*.*", "*.BAK,*.TMP", "X.TIF", true}),
    [](const ::testing::TestParamInfo<FiltersCase>& info) { return Label(info.param.name, info.index); });

TEST(PassesFilters, DefaultsListEveryFile) {
  ResetOptionVariables();
  EXPECT_TRUE(PassesFilters("ANY.XYZ"));
  EXPECT_TRUE(PassesFilters("NOEXT"));
}

}  // namespace
}  // namespace viewer
