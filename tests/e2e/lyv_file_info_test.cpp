// The file-information column as a user meets it: lyv started in a folder of
// images of every format and variant the decoders know, the column read back
// from snapshots: sizes, format labels and dimensions, "---" for a file that
// is no image, and the paging of the long form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lyv_screen.h"
#include "support/tool_images.h"

namespace {

using testing_support::Grey;
using testing_support::ReadHostFile;
using testing_support::Rgb;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::WriteHostFile;

// Colour roles of the 16-colour interface.
const Rgb kListName = Grey(11), kListInfo = Grey(8), kMarkerInfo = Grey(3);

constexpr int kListTop = 114, kRowHeight = 12;

class FileInformationScreen : public testing_support::ScriptedLyv {
 protected:
  TempDir work;  // the tools' sources and the options file, on drive E out of the list

  void SetUp() override {
    env["LYV_DRIVES"] += ";E=" + work.path();
    firstArguments.push_back("/IE:\\OPTIONS");
    Options("");
  }
  void Options(const std::string& lines) { WriteHostFile(work / "OPTIONS.INI", lines); }
  bool Tool(const std::string& command) { return testing_support::RunIn(work.path(), "(" + command + ") 2>/dev/null"); }
  // A file the tools made, listed under name.
  void List(const std::string& made, const std::string& name) {
    WriteHostFile(dir / name, ReadHostFile(work / made));
  }
};

// The marker of the long form on the entry at (x, y): its bar from x + 1,
// the name in markerName over it (the name's first pixel column lies left
// of the bar, so the text is read from x + 1).
bool MarkedAt(const Snapshot& shot, int x, int y, const std::string& name) {
  if (!(shot.At(x + 1, y + 11) == Grey(11) && shot.At(x + 311, y + 11) == Grey(11))) return false;
  for (size_t c = 0; c < name.size(); ++c)
    for (int row = 0; row < viewer::kUiFontHeight; ++row)
      for (int bit = 0; bit < 8; ++bit) {
        if (c == 0 && bit == 0) continue;
        const uint8_t* glyph = &viewer::uiFont[static_cast<uint8_t>(name[c]) * viewer::kUiFontHeight];
        const bool set = (glyph[row] & (0x80 >> bit)) != 0;
        if ((shot.At(x + int(8 * c) + bit, y + row) == Grey(0)) != set) return false;
      }
  return true;
}

struct LabelRow {
  const char* made;  // in the tools' folder
  const char* name;  // as listed (the rows follow the names)
  const char* label;
  const char* dimensions;
};

TEST_F(FileInformationScreen, EveryFormatWithItsLabelAndSize) {
  for (const char* tool : {"convert", "cjpeg", "ppmtotga", "ppmtobmp", "ppmtopcx", "ppmtoilbm", "pnmtopng",
                           "pnmquant", "ppmtopgm", "pgmtopbm", "pnmtopnm"})
    if (!testing_support::HaveTool(tool)) GTEST_SKIP() << tool << " missing";
  ASSERT_TRUE(Tool("convert -seed 3 -size 32x16 plasma:fractal -depth 8 SRC.PPM && ppmtopgm SRC.PPM > GREY.PGM && "
                   "pnmquant 200 SRC.PPM > Q.PPM"));
  ASSERT_TRUE(Tool("convert -size 8x4 pattern:checkerboard -colorspace gray -colors 2 TWO.GIF && "
                   "convert SRC.PPM -colors 256 -interlace GIF INTER.GIF && "
                   "cjpeg SRC.PPM > COLOUR.JPG && cjpeg -grayscale SRC.PPM > GREY.JPG && "
                   "ppmtotga -rgb -norle SRC.PPM > RGB.TGA && ppmtotga -rgb SRC.PPM > RGBRLE.TGA && "
                   "ppmtotga -mono -norle SRC.PPM > MONO.TGA && ppmtotga -mono SRC.PPM > MONORLE.TGA && "
                   "ppmtotga -cmap -norle Q.PPM > MAP.TGA && ppmtotga -cmap Q.PPM > MAPRLE.TGA && "
                   "ppmtobmp -windows SRC.PPM > WIN.BMP && ppmtobmp -os2 Q.PPM > OS2.BMP && "
                   "ppmtobmp -windows GREY.PGM > GREY.BMP && "
                   "ppmtopcx SRC.PPM > RGB.PCX && ppmtopcx -8bit Q.PPM > MAP.PCX && "
                   "ppmtoilbm -maxplanes 8 Q.PPM > MAP.IFF && ppmtoilbm -24force SRC.PPM > RGB.IFF && "
                   "pnmtopnm -plain GREY.PGM > ASCII.PGM && pgmtopbm GREY.PGM > RAW.PBM && "
                   "pnmtopng SRC.PPM > RGB.PNG && pnmtopng -interlace SRC.PPM > INTER.PNG && "
                   "pnmtopng GREY.PGM > GREY.PNG"));
  // ImageMagick's image pack, with the version byte where the probe wants a zero.
  bool photoCd = Tool("convert -seed 11 -size 768x512 plasma:fractal -depth 8 BIG.PPM && convert BIG.PPM BIG.PCD");
  if (photoCd) {
    std::string pack = ReadHostFile(work / "BIG.PCD");
    photoCd = pack.size() > 2056 && pack.compare(2048, 7, "PCD_IPI") == 0;
    if (photoCd) pack[2055] = '\0';
    WriteHostFile(work / "BIG.PCD", pack);
  }

  std::vector<LabelRow> rows = {
      {"TWO.GIF", "A1.GIF", "  2g  GIF", "    8\x02   4"},
      {"TWO.GIF", "A2.JPG", "  2g  GIF", "    8\x02   4"},  // the name says JPEG
      {"INTER.GIF", "A3.GIF", "256c iGIF", "   32\x02  16"},
      {"COLOUR.JPG", "B1.JPG", "color JPG", "   32\x02  16"},
      {"GREY.JPG", "B2.JPG", "grey  JPG", "   32\x02  16"},
      {"RGB.TGA", "C1.TGA", "16Mc  TGA", "   32\x02  16"},
      {"RGBRLE.TGA", "C2.TGA", "16Mc cTGA", "   32\x02  16"},
      {"MONO.TGA", "C3.TGA", "grey  TGA", "   32\x02  16"},
      {"MONORLE.TGA", "C4.TGA", "grey cTGA", "   32\x02  16"},
      {"MAP.TGA", "C5.TGA", "196c  TGA", "   32\x02  16"},
      {"MAPRLE.TGA", "C6.TGA", "196c cTGA", "   32\x02  16"},
      {"WIN.BMP", "D1.BMP", "16Mc wBMP", "   32\x02  16"},
      {"OS2.BMP", "D2.BMP", "256c oBMP", "   32\x02  16"},
      {"GREY.BMP", "D3.BMP", "256g wBMP", "   32\x02  16"},
      {"RGB.PCX", "E1.PCX", "16Mc  PCX", "   32\x02  16"},
      {"MAP.PCX", "E2.PCX", "256c  PCX", "   32\x02  16"},
      {"MAP.IFF", "F1.IFF", "256c ILBM", "   32\x02  16"},
      {"RGB.IFF", "F2.IFF", "16Mc ILBM", "   32\x02  16"},
      {"ASCII.PGM", "G1.PGM", "ascii PGM", "   32\x02  16"},
      {"RAW.PBM", "G2.PBM", "  raw PBM", "   32\x02  16"},
      {"SRC.PPM", "G3.PPM", "  raw PPM", "   32\x02  16"},
      {"RGB.PNG", "H1.PNG", "16Mc PiNG", "   32\x02  16"},
      {"INTER.PNG", "H2.PNG", "16Mc iPNG", "   32\x02  16"},
      {"GREY.PNG", "H3.PNG", "256g PiNG", "   32\x02  16"},
  };
  if (photoCd) rows.push_back({"BIG.PCD", "I1.PCD", " PhotoCD ", "  768\x02 512"});
  for (const LabelRow& row : rows) List(row.made, row.name);
  WriteHostFile(dir / "Z1.TXT", "no image here\n");
  Options("CREATE_DESCRIPTIONS=OFF\n");

  std::vector<Snapshot> shots;
  auto result = Run({}, "SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 1u);
  const Snapshot& shot = shots[0];
  EXPECT_TRUE(shot.TextAt(168, 48, "on", Grey(11)));
  for (size_t i = 0; i < rows.size(); ++i) {
    const LabelRow& row = rows[i];
    const int y = kListTop + static_cast<int>(i) * kRowHeight;
    const Rgb info = i == 0 ? kMarkerInfo : kListInfo;
    const std::string size = std::to_string(ReadHostFile(dir / row.name).size());
    EXPECT_TRUE(shot.TextAt(4 + 96 + 8 * static_cast<int>(7 - size.size()), y, size, info)) << row.name;
    EXPECT_TRUE(shot.TextAt(4 + 160, y, row.label, info)) << row.name << " " << row.label;
    EXPECT_TRUE(shot.TextAt(4 + 232, y, row.dimensions, info)) << row.name;
  }
  const int lastY = kListTop + static_cast<int>(rows.size()) * kRowHeight;
  EXPECT_TRUE(shot.TextAt(4, lastY, "Z1.TXT", kListName));
  EXPECT_TRUE(shot.TextAt(4 + 184, lastY, "---", kListInfo));
}

// 200 files: four pages of 60 in two columns; "*" gives four columns of
// 120 and back.
TEST_F(FileInformationScreen, TwoHundredFilesPageInTwoColumns) {
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    WriteHostFile(dir / name, "x");
  }
  Options("CREATE_DESCRIPTIONS=OFF\n");
  std::vector<Snapshot> shots;
  auto result = Run({}, "RIGHT SNAP PGDN SNAP CTRL+PGDN SNAP * SNAP * SNAP ALT+X", &shots);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shots.size(), 5u);
  // The second column of the first page, then the second page.
  EXPECT_TRUE(MarkedAt(shots[0], 322, kListTop, "F030.TXT"));
  EXPECT_TRUE(shots[0].TextAt(322 + 184, kListTop, "---", kMarkerInfo));
  EXPECT_TRUE(MarkedAt(shots[1], 322, kListTop, "F090.TXT"));
  EXPECT_TRUE(shots[1].TextAt(4, kListTop, "F060.TXT", kListName));
  // The fourth page holds the last 20.
  EXPECT_TRUE(MarkedAt(shots[2], 4, kListTop + 19 * kRowHeight, "F199.TXT"));
  EXPECT_TRUE(shots[2].TextAt(4, kListTop, "F180.TXT", kListName));
  // Off: the first entry of four columns; on again: two columns.
  EXPECT_TRUE(shots[3].TextAt(168, 48, "off", Grey(11)));
  EXPECT_TRUE(shots[3].TextAt(5, kListTop, "F000.TXT", Grey(0)));
  EXPECT_TRUE(shots[3].TextAt(482, kListTop, "F090.TXT", kListName));
  EXPECT_TRUE(shots[4].TextAt(168, 48, "on", Grey(11)));
  EXPECT_TRUE(MarkedAt(shots[4], 4, kListTop, "F000.TXT"));
  EXPECT_TRUE(shots[4].TextAt(322, kListTop, "F030.TXT", kListName));
  EXPECT_TRUE(shots[4].TextAt(322 + 184, kListTop, "---", kListInfo));
}

}  // namespace
