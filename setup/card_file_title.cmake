# Gives a card file written by MODESCAN the title line the setup program
# lists: cmake -DCARD_FILE=<file> -DCARD_TITLE=<title> -P card_file_title.cmake
file(READ "${CARD_FILE}" contents)
string(REGEX REPLACE "#\"VESA configuration for [^\r\n]*" "#\"${CARD_TITLE}" contents "${contents}")
file(WRITE "${CARD_FILE}" "${contents}")
