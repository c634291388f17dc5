# Writes the build text (platform::BuildText) into OUTPUT, touching the file
# only when the text changed, so an unchanged checkout rebuilds nothing.
# Run at every build: the text follows commits without a new configure.
execute_process(
  COMMAND git describe --tags --always --dirty
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE buildText
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE gitResult)
if(NOT gitResult EQUAL 0 OR buildText STREQUAL "")
  set(buildText "unknown")
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "_" buildText "${buildText}")
set(contents "// Written at build time by platform/build_text.cmake.
#include \"platform/version.h\"

namespace platform {

std::string_view BuildText() { return \"${buildText}\"; }

}  // namespace platform
")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} oldContents)
else()
  set(oldContents "")
endif()
if(NOT oldContents STREQUAL contents)
  file(WRITE ${OUTPUT} "${contents}")
endif()
