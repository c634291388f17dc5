// lyvdump end to end: its exit statuses, the conventions of djpeg (--help,
// standard input, data that end early, a line for every failure, an output
// never left half written), a JPEG made by cjpeg decoded in
// every output mode and compared with djpeg, the --info lines, the PGM of
// --indices and the size of --fit, rows placed in a file and on standard
// output in every order, and a picture that is never held whole.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/test_support.h"
#include "support/thumbnail_files.h"
#include "support/tool_images.h"
#include "support/wide_photos.h"

namespace {

using testing_support::RunProgramBinary;
using testing_support::RunResult;
using testing_support::TempDir;

// A netpbm picture: P5 (1 channel) or P6 (3 channels), maxval 255.
struct Pnm {
  int channels = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool valid() const { return channels != 0; }
  int at(int x, int y, int c) const { return pixels[(static_cast<size_t>(y) * width + x) * channels + c]; }
  // Luminance as libjpeg computes it for a colour picture.
  double grey(int x, int y) const {
    if (channels == 1) return at(x, y, 0);
    return 0.299 * at(x, y, 0) + 0.587 * at(x, y, 1) + 0.114 * at(x, y, 2);
  }
};

Pnm ParsePnm(const std::string& data) {
  Pnm pnm;
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> pnm.width >> pnm.height >> maxval;
  if ((magic != "P5" && magic != "P6") || maxval != 255 || !in) return Pnm{};
  in.get();
  const int channels = magic == "P5" ? 1 : 3;
  const size_t bytes = static_cast<size_t>(pnm.width) * pnm.height * channels;
  const size_t start = static_cast<size_t>(in.tellg());
  if (data.size() != start + bytes) return Pnm{};
  pnm.pixels.assign(data.begin() + static_cast<long>(start), data.end());
  pnm.channels = channels;
  return pnm;
}

// A tool of the reference packages, found through PATH, or "".
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

class LyvDump : public ::testing::Test {
 protected:
  TempDir dir;

  RunResult Dump(const std::vector<std::string>& arguments) {
    return RunProgramBinary(LYVDUMP_BINARY, arguments, {{"LYV_DRIVES", "C=" + dir.path()}});
  }
  // Runs lyvdump into OUT.PPM and reads the picture back.
  Pnm DumpPicture(std::vector<std::string> arguments, const std::string& input) {
    arguments.push_back(input);
    arguments.push_back(dir / "OUT.PPM");
    const RunResult result = Dump(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ParsePnm(testing_support::ReadHostFile(dir / "OUT.PPM"));
  }

  // cjpeg's JPEG of the corpus picture (grey with -grayscale) and djpeg's
  // decoding of it, with chroma replicated as the viewer does.
  bool MakeJpeg(const std::string& name, const std::vector<std::string>& cjpegOptions, Pnm& reference) {
    const std::string corpus = testing_support::CorpusDir();
    const std::string cjpeg = FindTool("cjpeg"), djpeg = FindTool("djpeg");
    if (corpus.empty() || cjpeg.empty() || djpeg.empty()) return false;
    std::vector<std::string> arguments = cjpegOptions;
    arguments.push_back(corpus + "/libjpeg-turbo/testorig.ppm");
    const RunResult jpegFile = RunProgramBinary(cjpeg, arguments, {});
    if (jpegFile.exitCode != 0) return false;
    testing_support::WriteHostFile(dir / name, jpegFile.out);
    const RunResult decoded = RunProgramBinary(djpeg, {"-nosmooth", "-dct", "int", dir / name}, {});
    reference = ParsePnm(decoded.out);
    return decoded.exitCode == 0 && reference.valid();
  }
};

struct StatusCase {
  std::vector<std::string> arguments;  // "@" stands for the folder
  int status;
};

TEST_F(LyvDump, ExitStatusesTellWhatHappened) {
  testing_support::WriteHostFile(dir / "README.TXT", "This is a text file, not an image.\r\n");
  testing_support::WriteHostFile(dir / "EMPTY.GIF", "");
  const StatusCase cases[] = {
      {{"@/MISSING.JPG", "@/OUT.PPM"}, 1},
      {{"@/NODIR/MISSING.JPG", "@/OUT.PPM"}, 1},
      {{"@/README.TXT", "@/OUT.PPM"}, 1},
      {{"@/EMPTY.GIF", "@/OUT.PPM"}, 1},
      {{"--null", "@/README.TXT"}, 1},
      {{}, 3},
      {{"@/README.TXT"}, 3},
      {{"@/README.TXT", "@/OUT.PPM", "@/MORE.PPM"}, 3},
      {{"--mode", "x", "@/README.TXT", "@/OUT.PPM"}, 3},
      {{"--mode", "256", "@/README.TXT", "@/OUT.PPM"}, 3},
      {{"--hicolor", "24", "@/README.TXT", "@/OUT.PPM"}, 3},
      {{"--fit", "640", "@/README.TXT", "@/OUT.PPM"}, 3},
      {{"--fit", "0x480", "@/README.TXT", "@/OUT.PPM"}, 3},
      {{"--indices", "--mode", "5", "@/README.TXT", "@/OUT.PGM"}, 3},
      {{"--indices", "--mode", "4", "@/README.TXT", "@/OUT.PGM"}, 3},
      {{"--frobnicate", "@/README.TXT", "@/OUT.PPM"}, 3},
      {{"--mode"}, 3},
  };
  for (const StatusCase& c : cases) {
    std::vector<std::string> arguments;
    std::string shown;
    for (std::string argument : c.arguments) {
      shown += argument + " ";
      if (argument.rfind("@", 0) == 0) argument = dir.path() + argument.substr(1);
      arguments.push_back(argument);
    }
    const RunResult result = Dump(arguments);
    EXPECT_EQ(result.exitCode, c.status) << shown << result.err;
    if (c.status == 3) {
      EXPECT_NE(result.err.find("usage: lyvdump"), std::string::npos) << shown;
    }
    // A file not decoded is named with its reason, one line.
    if (c.status == 1) {
      const std::string input = arguments[arguments.size() == 2 && arguments[0] != "--null" ? 0 : 1];
      const std::string reason = input.find("MISSING") != std::string::npos ? "no such file" : "not an image";
      EXPECT_EQ(result.err, "lyvdump: " + input + ": " + reason + "\n") << shown;
    }
  }
}

// A PNG or GIF file with a JPEG thumbnail inside decodes to its own picture.
TEST_F(LyvDump, FilesWithAJpegThumbnailInsideGiveTheirOwnPicture) {
  for (const auto& c : thumbnail_files::Twins()) {
    testing_support::WriteHostFile(dir / c.name, c.withThumbnail);
    testing_support::WriteHostFile(dir / "PLAIN", c.plain);
    const Pnm ours = DumpPicture({}, dir / c.name);
    const Pnm plain = DumpPicture({}, dir / "PLAIN");
    ASSERT_TRUE(ours.valid() && plain.valid()) << c.name;
    EXPECT_EQ(ours.width, plain.width) << c.name;
    EXPECT_TRUE(ours.pixels == plain.pixels) << c.name;
  }
}

// How a mode's picture compares with the reference.
enum class Compare { kColour, kGrey, kPreview8, kPreview4 };

struct ModeCase {
  std::vector<std::string> options;
  Compare compare;
  double meanError;  // largest mean absolute difference allowed
};

// Mean absolute difference per channel (colour) or against the reference's
// luminance (grey; previews against its 8 x 8 or 4 x 4 block averages).
double MeanError(const Pnm& ours, const Pnm& reference, Compare compare) {
  double sum = 0;
  long count = 0;
  const int block = compare == Compare::kPreview8 ? 8 : compare == Compare::kPreview4 ? 4 : 1;
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width; ++x) {
      if (compare == Compare::kColour) {
        for (int c = 0; c < 3; ++c) sum += std::abs(ours.at(x, y, c) - reference.at(x, y, c));
        count += 3;
        continue;
      }
      double grey = 0;
      int samples = 0;
      for (int v = y * block; v < (y + 1) * block && v < reference.height; ++v)
        for (int u = x * block; u < (x + 1) * block && u < reference.width; ++u, ++samples)
          grey += reference.grey(u, v);
      sum += std::abs(ours.at(x, y, 0) - grey / std::max(samples, 1));
      ++count;
    }
  }
  return count ? sum / count : 1e9;
}

bool AllGrey(const Pnm& pnm) {
  for (size_t i = 0; i + 2 < pnm.pixels.size(); i += 3)
    if (pnm.pixels[i] != pnm.pixels[i + 1] || pnm.pixels[i] != pnm.pixels[i + 2]) return false;
  return true;
}

TEST_F(LyvDump, AColourJpegDecodesInEveryOutputMode) {
  Pnm reference;
  if (!MakeJpeg("COLOUR.JPG", {"-quality", "90"}, reference)) GTEST_SKIP() << "needs the corpus, cjpeg and djpeg";
  const int w = reference.width, h = reference.height;
  const ModeCase cases[] = {
      {{}, Compare::kColour, 2.0},
      {{"--mode", "5"}, Compare::kColour, 2.0},
      {{"--mode", "4"}, Compare::kColour, 5.0},
      {{"--mode", "4", "--hicolor", "15"}, Compare::kColour, 5.0},
      {{"--mode", "3"}, Compare::kColour, 28.0},
      {{"--mode", "11"}, Compare::kColour, 28.0},
      {{"--mode", "2"}, Compare::kGrey, 2.0},
      {{"--mode", "1"}, Compare::kGrey, 10.0},
      {{"--mode", "7"}, Compare::kGrey, 10.0},
      {{"--mode", "8"}, Compare::kGrey, 10.0},
      {{"--mode", "0"}, Compare::kPreview8, 12.0},
      {{"--mode", "6"}, Compare::kPreview4, 12.0},
  };
  for (const ModeCase& c : cases) {
    std::string shown;
    for (const std::string& option : c.options) shown += option + " ";
    SCOPED_TRACE(shown);
    const Pnm ours = DumpPicture(c.options, dir / "COLOUR.JPG");
    ASSERT_TRUE(ours.valid());
    EXPECT_EQ(ours.channels, 3);
    const int block = c.compare == Compare::kPreview8 ? 8 : c.compare == Compare::kPreview4 ? 4 : 1;
    EXPECT_EQ(ours.width, (w + block - 1) / block);
    EXPECT_EQ(ours.height, (h + block - 1) / block);
    if (c.compare != Compare::kColour) {
      EXPECT_TRUE(AllGrey(ours));
    }
    EXPECT_LT(MeanError(ours, reference, c.compare), c.meanError);
  }
}

TEST_F(LyvDump, AGreyJpegIsShownInGreyInEveryMode) {
  Pnm reference;
  if (!MakeJpeg("GREY.JPG", {"-grayscale"}, reference)) GTEST_SKIP() << "needs the corpus, cjpeg and djpeg";
  ASSERT_EQ(reference.channels, 1);
  for (const char* mode : {"5", "4", "3", "2", "1"}) {
    SCOPED_TRACE(mode);
    const Pnm ours = DumpPicture({"--mode", mode}, dir / "GREY.JPG");
    ASSERT_TRUE(ours.valid());
    EXPECT_EQ(ours.width, reference.width);
    EXPECT_EQ(ours.height, reference.height);
    EXPECT_TRUE(AllGrey(ours));
    EXPECT_LT(MeanError(ours, reference, Compare::kGrey), std::string(mode) == "1" ? 10.0 : 2.0);
  }
  // The previews keep their sizes: they are not colour classes.
  for (const auto& [mode, block] : {std::pair{"0", 8}, std::pair{"6", 4}}) {
    SCOPED_TRACE(mode);
    const Pnm ours = DumpPicture({"--mode", mode}, dir / "GREY.JPG");
    ASSERT_TRUE(ours.valid());
    EXPECT_EQ(ours.width, (reference.width + block - 1) / block);
    EXPECT_EQ(ours.height, (reference.height + block - 1) / block);
    EXPECT_LT(MeanError(ours, reference, block == 8 ? Compare::kPreview8 : Compare::kPreview4), 12.0);
  }
}

TEST_F(LyvDump, ADisplayThatCannotShowTheImageGivesStatus2) {
  Pnm colour, grey;
  if (!MakeJpeg("COLOUR.JPG", {}, colour) || !MakeJpeg("GREY.JPG", {"-grayscale"}, grey))
    GTEST_SKIP() << "needs the corpus, cjpeg and djpeg";
  const StatusCase cases[] = {
      {{"--mode", "9", "COLOUR.JPG"}, 2},
      {{"--mode", "12", "GREY.JPG"}, 2},
      // Scaled, a grey JPEG is a palette image, which a hicolor display refuses.
      {{"--fit", "100x100", "--mode", "4", "GREY.JPG"}, 2},
      {{"--fit", "100x100", "--mode", "4", "COLOUR.JPG"}, 0},
  };
  for (const StatusCase& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.back() = dir / arguments.back();
    arguments.push_back("--null");
    const RunResult result = Dump(arguments);
    EXPECT_EQ(result.exitCode, c.status) << c.arguments[1] << " " << c.arguments.back() << result.err;
    if (c.status == 2) {
      EXPECT_EQ(result.err, "lyvdump: " + arguments[arguments.size() - 2] + ": refused by its decoder\n");
    }
  }
}

// A companion palette whose tree sends every colour to entry 7.
std::string CompanionOfOneColour() {
  std::string file(768, '\0');
  file[21] = static_cast<char>(200), file[22] = static_cast<char>(40), file[23] = static_cast<char>(120);
  for (int node = 0; node < 511; ++node) file += {static_cast<char>(7), static_cast<char>(0xC0)};
  return file;
}

bool AllPixels(const Pnm& pnm, uint8_t r, uint8_t g, uint8_t b) {
  for (size_t i = 0; i + 2 < pnm.pixels.size(); i += 3)
    if (pnm.pixels[i] != r || pnm.pixels[i + 1] != g || pnm.pixels[i + 2] != b) return false;
  return !pnm.pixels.empty();
}

TEST_F(LyvDump, The256CompanionServesMode3UnlessTheOptionsFileSwitchesItOff) {
  Pnm reference;
  if (!MakeJpeg("PIC.JPG", {}, reference)) GTEST_SKIP() << "needs the corpus, cjpeg and djpeg";
  testing_support::WriteHostFile(dir / "PIC.256", CompanionOfOneColour());
  testing_support::WriteHostFile(dir / "NOHQ.INI", "HIQUALITY_256_COLORS=OFF\r\n");
  testing_support::WriteHostFile(dir / "GREY.INI", "FORCE_GREY=ON\r\n");
  // (200, 40, 120) is kept as (50, 10, 30) in 6 bits and widened again.
  for (const char* fit : {"", "100x100"}) {
    SCOPED_TRACE(fit);
    std::vector<std::string> options{"--mode", "3"};
    if (*fit) options.insert(options.end(), {"--fit", fit});
    EXPECT_TRUE(AllPixels(DumpPicture(options, dir / "PIC.JPG"), 203, 40, 121));
    std::vector<std::string> withoutHq = options;
    withoutHq.insert(withoutHq.end(), {"--ini", dir / "NOHQ.INI"});
    const Pnm cube = DumpPicture(withoutHq, dir / "PIC.JPG");
    ASSERT_TRUE(cube.valid());
    EXPECT_FALSE(AllPixels(cube, 203, 40, 121));
    if (!*fit) {
      EXPECT_LT(MeanError(cube, reference, Compare::kColour), 28.0);
    }
    std::vector<std::string> grey = options;
    grey.insert(grey.end(), {"--ini", dir / "GREY.INI"});
    EXPECT_TRUE(AllGrey(DumpPicture(grey, dir / "PIC.JPG")));
  }
  // An options file with an error is a usage error.
  testing_support::WriteHostFile(dir / "BAD.INI", "NO_SUCH_KEY=1\r\n");
  EXPECT_EQ(Dump({"--ini", dir / "BAD.INI", "--null", dir / "PIC.JPG"}).exitCode, 3);
  EXPECT_EQ(Dump({"--ini", dir / "MISSING.INI", "--null", dir / "PIC.JPG"}).exitCode, 3);
}

struct InfoCase {
  const char* file;
  std::vector<std::string> options;
  std::vector<std::string> lines;
};

TEST_F(LyvDump, InfoPrintsTheProbeAndTheLabel) {
  Pnm colour, grey;
  if (!MakeJpeg("COLOUR.JPG", {}, colour) || !MakeJpeg("GREY.JPG", {"-grayscale"}, grey))
    GTEST_SKIP() << "needs the corpus, cjpeg and djpeg";
  const InfoCase cases[] = {
      {"COLOUR.JPG", {}, {"formatCode: 129", "width: 227", "height: 149", "colourCode: 280", "bitsPerPixel: 24",
                          "fileInformation: color JPG  227x 149", "formatLabel: color JPG"}},
      {"GREY.JPG", {}, {"formatCode: 1", "width: 227", "height: 149", "colourCode: 256", "bitsPerPixel: 8",
                        "fileInformation: grey  JPG  227x 149", "formatLabel: grey  JPG"}},
      // Scaled: the fast path gives way to the chain's JPEG handler.
      {"COLOUR.JPG", {"--fit", "100x100"}, {"formatCode: 134", "width: 227", "height: 149", "colourCode: 280",
                                            "fileInformation: color JPG  227x 149", "formatLabel: color JPG"}},
      {"GREY.JPG", {"--fit", "100x100"}, {"formatCode: 6", "colourCode: 256", "formatLabel: grey  JPG"}},
  };
  for (const InfoCase& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--info", "--null", dir / c.file});
    const RunResult result = Dump(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const std::string& line : c.lines)
      EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << c.file << ": " << line << "\n" << result.out;
  }
}

struct SizeCase {
  std::vector<std::string> options;
  int channels, width, height;
};

TEST_F(LyvDump, IndicesAndFitGiveTheShownSize) {
  Pnm reference;
  if (!MakeJpeg("COLOUR.JPG", {}, reference)) GTEST_SKIP() << "needs the corpus, cjpeg and djpeg";
  const SizeCase cases[] = {
      {{"--indices", "--mode", "3"}, 1, 227, 149},
      {{"--indices", "--mode", "2"}, 1, 227, 149},
      {{"--indices", "--mode", "0"}, 1, 29, 19},
      {{"--indices", "--mode", "6"}, 1, 57, 38},
      // 149 x 100 / 227 = 65 rows; 227 x 100 / 149 = 152 columns, cut to 100.
      {{"--fit", "100x100"}, 3, 100, 65},
      {{"--fit", "100x100", "--mode", "4"}, 3, 100, 65},
      {{"--fit", "100x100", "--indices", "--mode", "3"}, 1, 100, 65},
      // Not larger than the limits: the fast path shows the image as it is.
      {{"--fit", "640x480"}, 3, 227, 149},
      {{"--fit", "320x200"}, 3, 227, 149},
      // 227 x 100 / 149 = 152 columns; 149 x 200 / 227 = 131 rows, cut to 100.
      {{"--fit", "200x100"}, 3, 152, 100},
  };
  for (const SizeCase& c : cases) {
    std::string shown;
    for (const std::string& option : c.options) shown += option + " ";
    SCOPED_TRACE(shown);
    const Pnm ours = DumpPicture(c.options, dir / "COLOUR.JPG");
    ASSERT_TRUE(ours.valid());
    EXPECT_EQ(ours.channels, c.channels);
    EXPECT_EQ(ours.width, c.width);
    EXPECT_EQ(ours.height, c.height);
  }
  // Indices of a 256-grey display are the grey levels themselves.
  const Pnm indices = DumpPicture({"--indices", "--mode", "2"}, dir / "COLOUR.JPG");
  ASSERT_TRUE(indices.valid());
  EXPECT_LT(MeanError(indices, reference, Compare::kGrey), 2.0);
}

// A picture of known pixels: R, G, B of (x, y).
std::string PixelOf(int x, int y) {
  return {static_cast<char>((x + y * 3) & 255), static_cast<char>((y * 5) & 255), static_cast<char>((x * 7 + y) & 255)};
}

std::string PpmHeader(int width, int height) {
  return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

// A binary PPM of the first rowsPresent rows (top-down).
std::string PpmFile(int width, int height, int rowsPresent) {
  std::string file = PpmHeader(width, height);
  for (int y = 0; y < rowsPresent; ++y)
    for (int x = 0; x < width; ++x) file += PixelOf(x, y);
  return file;
}

// A 24-bit Windows BMP, bottom-up, holding its first rowsPresent rows (the
// bottom rows of the picture).
std::string BmpFile(int width, int height, int rowsPresent) {
  using testing_support::Le16;
  using testing_support::Le32;
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  std::string file = "BM" + Le32(54 + rowBytes * height) + Le32(0) + Le32(54) + Le32(40) + Le32(width) +
                     Le32(height) + Le16(1) + Le16(24) + Le32(0) + Le32(rowBytes * height) + Le32(2835) +
                     Le32(2835) + Le32(0) + Le32(0);
  for (int row = 0; row < rowsPresent; ++row) {
    const int y = height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const std::string rgb = PixelOf(x, y);
      file += {rgb[2], rgb[1], rgb[0]};
    }
    file.append(rowBytes - width * 3, '\0');
  }
  return file;
}

// What lyvdump writes for such a file: the rows present, the rest black.
std::string ExpectedPicture(int width, int height, int firstRow, int lastRow) {
  std::string picture = PpmHeader(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture += y >= firstRow && y <= lastRow ? PixelOf(x, y) : std::string(3, '\0');
  return picture;
}

struct PlacementCase {
  const char* name;
  std::string file;
  std::string expected;
  int status;  // 4: decoded with the warning that the data end early
};

TEST_F(LyvDump, RowsLandAtTheirPlacesInAFileAndOnStandardOutput) {
  const PlacementCase cases[] = {
      {"INORDER.PPM", PpmFile(13, 21, 21), ExpectedPicture(13, 21, 0, 20), 0},
      // Ended early: the rows never delivered are black at the end of the file.
      {"SHORT.PPM", PpmFile(13, 21, 9), ExpectedPicture(13, 21, 0, 8), 4},
      {"BOTTOMUP.BMP", BmpFile(13, 21, 21), ExpectedPicture(13, 21, 0, 20), 0},
      // Ended early from the bottom up: black at the start of the file.
      {"SHORTUP.BMP", BmpFile(13, 21, 9), ExpectedPicture(13, 21, 12, 20), 4},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::WriteHostFile(dir / c.name, c.file);
    // An output file that is there already is replaced whole.
    testing_support::WriteHostFile(dir / "OUT.PPM", std::string(5000, 'x'));
    RunResult result = Dump({dir / c.name, dir / "OUT.PPM"});
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    EXPECT_EQ(testing_support::ReadHostFile(dir / "OUT.PPM"), c.expected);
    result = Dump({dir / c.name, "-"});
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
}

// Named as its own output, an image is read whole before the file is
// written: a binary PPM comes back as it was.
TEST_F(LyvDump, AnOutputThatIsTheInputIsWrittenOnlyOnceTheInputIsRead) {
  const std::string picture = PpmFile(300, 200, 200);
  for (const char* name : {"SAME.PPM", "LINKED.PPM"}) {
    SCOPED_TRACE(name);
    testing_support::WriteHostFile(dir / "SAME.PPM", picture);
    std::string output = dir / "SAME.PPM";
    if (std::string(name) == "LINKED.PPM") {
      ASSERT_EQ(symlink((dir / "SAME.PPM").c_str(), (dir / "LINKED.PPM").c_str()), 0);
      output = dir / "LINKED.PPM";
    }
    const RunResult result = Dump({dir / "SAME.PPM", output});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(testing_support::ReadHostFile(dir / "SAME.PPM"), picture);
  }
}

TEST_F(LyvDump, AnInterlacedGifGivesItsTwinsPictureInAFileAndOnStandardOutput) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "needs the corpus";
  const RunResult twin = Dump({corpus + "/giflib/treescap.gif", "-"});
  ASSERT_EQ(twin.exitCode, 0) << twin.err;
  ASSERT_TRUE(ParsePnm(twin.out).valid());
  for (const char* mode : {"5", "3"}) {
    SCOPED_TRACE(mode);
    const RunResult plain = Dump({"--mode", mode, corpus + "/giflib/treescap.gif", "-"});
    RunResult result = Dump({"--mode", mode, corpus + "/giflib/treescap-interlaced.gif", dir / "OUT.PPM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(testing_support::ReadHostFile(dir / "OUT.PPM"), plain.out);
    result = Dump({"--mode", mode, corpus + "/giflib/treescap-interlaced.gif", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, plain.out);
  }
}

// The rows go out as they come: a large picture costs little more memory
// than a small one, in order and bottom-up, in a file, on standard output
// (which never seeks, so there a bottom-up picture is held) and with --null.
// GNU time measures the peak (a child's own count would start at this
// process's size).
TEST_F(LyvDump, ThePictureIsNeverHeldWhole) {
  const std::string time = FindTool("time");
  if (time.empty()) GTEST_SKIP() << "needs GNU time";
  constexpr int kWidth = 2400, kHeight = 1800;
  constexpr long kPictureKb = kWidth * kHeight * 3 / 1024;
  testing_support::WriteHostFile(dir / "BIG.PPM", PpmFile(kWidth, kHeight, kHeight));
  testing_support::WriteHostFile(dir / "SMALL.PPM", PpmFile(16, 16, 16));
  testing_support::WriteHostFile(dir / "BIG.BMP", BmpFile(kWidth, kHeight, kHeight));
  testing_support::WriteHostFile(dir / "SMALL.BMP", BmpFile(16, 16, 16));
  std::vector<std::pair<std::string, std::string>> inputs = {{"BIG.PPM", "SMALL.PPM"}, {"BIG.BMP", "SMALL.BMP"}};
  const std::string cjpeg = FindTool("cjpeg");
  if (!cjpeg.empty()) {
    for (const std::string name : {"BIG", "SMALL"}) {
      const RunResult made = RunProgramBinary(cjpeg, {"-sample", "2x2", dir / (name + ".PPM")}, {});
      ASSERT_EQ(made.exitCode, 0);
      testing_support::WriteHostFile(dir / (name + ".JPG"), made.out);
    }
    inputs.push_back({"BIG.JPG", "SMALL.JPG"});
  }
  for (const auto& [big, small] : inputs) {
    for (const std::string output : {"OUT.PPM", "-", "--null"}) {
      if (output == "-" && big == "BIG.BMP") continue;
      SCOPED_TRACE(big + " " + output);
      long peakKb[2] = {};
      for (int i = 0; i < 2; ++i) {
        const std::vector<std::string> arguments = {"-f", "%M", "-o", dir / "PEAK", LYVDUMP_BINARY,
                                                    dir / (i == 0 ? big : small),
                                                    output == "OUT.PPM" ? dir / output : output};
        const RunResult result = RunProgramBinary(time, arguments, {{"LYV_DRIVES", "C=" + dir.path()}});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        peakKb[i] = std::atol(testing_support::ReadHostFile(dir / "PEAK").c_str());
      }
      EXPECT_GT(peakKb[1], 0);
      EXPECT_LT(peakKb[0] - peakKb[1], kPictureKb / 4) << peakKb[0] << " KB against " << peakKb[1] << " KB";
    }
  }
}

// ---- The conventions of djpeg ----

std::string Sample(const std::string& name) {
  return testing_support::ReadHostFile(std::string(LYV_SOURCE_DIR) + "/samples/" + name);
}

class DumpConventions : public LyvDump {
 protected:
  TempDir temp;  // TMPDIR of the runs: a private folder left behind shows here
  // lyvdump through the shell, so its standard input can be redirected.
  RunResult Shell(const std::string& command, int signal = 0, int delayMs = 0) {
    return RunProgramBinary("/bin/sh", {"-c", command},
                            {{"LYV_DRIVES", "C=" + dir.path()}, {"TMPDIR", temp.path()}, {"LYVDUMP", LYVDUMP_BINARY}},
                            signal, delayMs);
  }
  std::vector<std::string> Leftovers() { return testing_support::HostNames(temp.path()); }
};

TEST_F(DumpConventions, HelpGoesToStandardOutputAndAWrongCallsUsageToStandardError) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--mode", "3", "--help"}, {"IN.JPG", "--help", "--frobnicate"}}) {
    const RunResult result = Dump(arguments);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("usage: lyvdump [options] INPUT OUTPUT\n", 0), 0u) << result.out;
  }
  const RunResult wrong = Dump({"--frobnicate", "--help"});
  EXPECT_EQ(wrong.exitCode, 3);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, Dump({"--help"}).out);
}

// "-" is standard input, also for a format that is read out of order (a BMP
// from the bottom up) and through the chain; the copy it is read from goes
// at every end.
TEST_F(DumpConventions, StandardInputIsAnInput) {
  for (const char* name : {"photo.jpg", "sixteen.bmp", "truecolor.png", "palette.gif"}) {
    SCOPED_TRACE(name);
    testing_support::WriteHostFile(dir / name, Sample(name));
    const RunResult direct = Dump({dir / name, "-"});
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    const RunResult piped = Shell("cat '" + dir / name + "' | \"$LYVDUMP\" - -");
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_TRUE(piped.out == direct.out);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  const RunResult fit = Shell("\"$LYVDUMP\" --fit 32x32 - - < '" + dir / "photo.jpg" + "'");
  EXPECT_EQ(fit.exitCode, 0) << fit.err;
  EXPECT_EQ(ParsePnm(fit.out).width, 32);
  const RunResult empty = Shell("\"$LYVDUMP\" - '" + dir / "OUT.PPM" + "' < /dev/null");
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.err, "lyvdump: standard input: not an image\n");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  // Ended by a signal while it waits for its input (a pipe whose writer is
  // lyvdump itself never ends).
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
  const RunResult stopped = Shell("exec \"$LYVDUMP\" - '" + dir / "OUT.PPM" + "' <> '" + dir / "FIFO" + "'", SIGTERM, 300);
  EXPECT_EQ(stopped.exitCode, 128 + SIGTERM);
  EXPECT_TRUE(stopped.exited);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A file cut short decodes what it holds: the picture is written whole
// (what is missing black or of no data), a warning names the file, status 4.
TEST_F(DumpConventions, DataThatEndEarlyGiveThePictureWithAWarning) {
  // The photo's progressive twin stops between its scans or inside one.
  const RunResult twin = Shell("jpegtran -progressive '" + std::string(LYV_SOURCE_DIR) + "/samples/photo.jpg' > '" +
                               dir / "PROG.JPG" + "'");
  ASSERT_EQ(twin.exitCode, 0) << twin.err;
  for (const char* name : {"photo.jpg", "progressive", "palette.gif", "truecolor.png", "plasma.tga", "sixteen.bmp",
                           "plasma.pcx", "plasma.iff", "grey.pgm", "plasma.ppm"}) {
    SCOPED_TRACE(name);
    const std::string whole = std::string(name) == "progressive" ? testing_support::ReadHostFile(dir / "PROG.JPG")
                                                                 : Sample(name);
    testing_support::WriteHostFile(dir / "WHOLE", whole);
    testing_support::WriteHostFile(dir / "CUT", whole.substr(0, whole.size() / 2));
    const RunResult complete = Dump({dir / "WHOLE", dir / "WHOLE.PPM"});
    EXPECT_EQ(complete.exitCode, 0);
    EXPECT_EQ(complete.err, "");
    RunResult cut = Dump({dir / "CUT", dir / "CUT.PPM"});
    EXPECT_EQ(cut.exitCode, 4);
    EXPECT_EQ(cut.err, "lyvdump: " + dir / "CUT" + ": warning: the data end early\n");
    const Pnm wholePicture = ParsePnm(testing_support::ReadHostFile(dir / "WHOLE.PPM"));
    const Pnm cutPicture = ParsePnm(testing_support::ReadHostFile(dir / "CUT.PPM"));
    ASSERT_TRUE(cutPicture.valid());
    EXPECT_EQ(cutPicture.width, wholePicture.width);
    EXPECT_EQ(cutPicture.height, wholePicture.height);
    cut = Dump({"--null", dir / "CUT"});
    EXPECT_EQ(cut.exitCode, 4);
  }
}

struct FailureCase {
  const char* input;   // "@" stands for the folder
  const char* output;
  int status;
  const char* line;    // the whole of standard error, "@" for the folder
};

// Every failure is one line naming the file and the reason.
TEST_F(DumpConventions, EveryFailureIsOneLineWithTheFileAndTheReason) {
  const std::string photo = Sample("photo.jpg");
  // Offsets in samples/photo.jpg: its frame marker, precision, component
  // count and first sampling byte.
  auto with = [&](size_t offset, uint8_t byte) {
    std::string file = photo;
    file[offset] = static_cast<char>(byte);
    return file;
  };
  testing_support::WriteHostFile(dir / "PHOTO.JPG", photo);
  testing_support::WriteHostFile(dir / "NOTE.TXT", "This is a text file.\r\n");
  testing_support::WriteHostFile(dir / "LOSSLESS.JPG", with(0x9F, 0xC3));
  testing_support::WriteHostFile(dir / "HIER.JPG", with(0x9F, 0xC5));
  testing_support::WriteHostFile(dir / "ARITH.JPG", with(0x9F, 0xC9));
  testing_support::WriteHostFile(dir / "TWELVE.JPG", with(0xA2, 12));
  testing_support::WriteHostFile(dir / "TWO.JPG", with(0xA7, 2));
  testing_support::WriteHostFile(dir / "SAMPLE.JPG", with(0xA9, 0x12));
  testing_support::MakeHostDirectory(dir / "FOLDER");
  const FailureCase cases[] = {
      {"@/MISSING.JPG", "@/OUT.PPM", 1, "lyvdump: @/MISSING.JPG: no such file\n"},
      {"@/FOLDER", "@/OUT.PPM", 1, "lyvdump: @/FOLDER: cannot be read\n"},
      {"@/NOTE.TXT", "@/OUT.PPM", 1, "lyvdump: @/NOTE.TXT: not an image\n"},
      {"@/LOSSLESS.JPG", "@/OUT.PPM", 1, "lyvdump: @/LOSSLESS.JPG: lossless JPEG is not supported\n"},
      {"@/HIER.JPG", "@/OUT.PPM", 1, "lyvdump: @/HIER.JPG: hierarchical JPEG is not supported\n"},
      {"@/ARITH.JPG", "@/OUT.PPM", 1, "lyvdump: @/ARITH.JPG: arithmetic-coded JPEG is not supported\n"},
      {"@/TWELVE.JPG", "@/OUT.PPM", 1,
       "lyvdump: @/TWELVE.JPG: JPEG with more than 8 bits a sample is not supported\n"},
      {"@/TWO.JPG", "@/OUT.PPM", 1, "lyvdump: @/TWO.JPG: JPEG with other than 1 or 3 components is not supported\n"},
      {"@/SAMPLE.JPG", "@/OUT.PPM", 1, "lyvdump: @/SAMPLE.JPG: this JPEG chroma sampling is not supported\n"},
      {"@/PHOTO.JPG", "@/NODIR/OUT.PPM", 1, "lyvdump: @/NODIR/OUT.PPM: cannot write: No such file or directory\n"},
      {"@/PHOTO.JPG", "@/FOLDER", 1, "lyvdump: @/FOLDER: cannot write: Is a directory\n"},
      {"@/PHOTO.JPG", "/dev/full", 1, "lyvdump: /dev/full: cannot write: No space left on device\n"},
  };
  auto place = [&](std::string text) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.path());
    return text;
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.output);
    const RunResult result = Dump({place(c.input), place(c.output)});
    EXPECT_EQ(result.exitCode, c.status);
    EXPECT_EQ(result.err, place(c.line));
    EXPECT_NE(access((dir / "OUT.PPM").c_str(), F_OK), 0);
  }
  // Standard output that cannot take the picture.
  const RunResult full = Shell("exec \"$LYVDUMP\" '" + dir / "PHOTO.JPG" + "' - > /dev/full");
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "lyvdump: standard output: cannot write: No space left on device\n");
}

// A regular output is written beside its name and takes it only whole: a
// full disk keeps the file that was there (or leaves none), with nothing
// else behind; an output that succeeds keeps the old file's permissions.
TEST_F(DumpConventions, AnOutputIsWholeOrNotThere) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string disk = dir / "DISK";
  testing_support::MakeHostDirectory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs";
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{disk};
  // 200 x 200 RGB is 120 KB: more than the disk holds.
  testing_support::WriteHostFile(dir / "BIG.PPM", PpmFile(200, 200, 200));
  testing_support::WriteHostFile(dir / "SMALL.PPM", PpmFile(16, 16, 16));
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an old file" : "a new file");
    if (existing) testing_support::WriteHostFile(disk + "/OUT.PPM", "old picture");
    const RunResult result = Dump({dir / "BIG.PPM", disk + "/OUT.PPM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "lyvdump: " + disk + "/OUT.PPM: cannot write: No space left on device\n");
    EXPECT_EQ(testing_support::HostNames(disk),
              existing ? std::vector<std::string>{"OUT.PPM"} : std::vector<std::string>{});
    if (existing) {
      EXPECT_EQ(testing_support::ReadHostFile(disk + "/OUT.PPM"), "old picture");
    }
  }
  ASSERT_EQ(chmod((disk + "/OUT.PPM").c_str(), 0640), 0);
  const RunResult small = Dump({dir / "SMALL.PPM", disk + "/OUT.PPM"});
  EXPECT_EQ(small.exitCode, 0) << small.err;
  EXPECT_EQ(testing_support::ReadHostFile(disk + "/OUT.PPM"), PpmFile(16, 16, 16));
  struct stat status {};
  ASSERT_EQ(stat((disk + "/OUT.PPM").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(testing_support::HostNames(disk), std::vector<std::string>{"OUT.PPM"});
}

// Photos wider than 4000 pixels: phone- and camera-sized files in every
// sampling and the widest frame there is (also with restart intervals of
// more than 65535 blocks), along the fast path, close to
// djpeg's fast transform. Grey files are compared by their indices (the
// 6-bit palette is the display's, not the decoder's).
struct WideCase {
  int width, height;
  const char* options;
};

class LyvDumpWide : public LyvDump, public ::testing::WithParamInterface<WideCase> {};

TEST_P(LyvDumpWide, DecodesCloseToDjpeg) {
  const WideCase& c = GetParam();
  const bool grey = std::string(c.options) == "-grayscale";
  const std::string photo = dir / "PHOTO.PPM", jpeg = dir / "WIDE.JPG", reference = dir / "REF.PNM";
  if (!testing_support::MakePhoto(photo, c.width, c.height) || !testing_support::Cjpeg(photo, c.options, jpeg) ||
      !testing_support::DjpegFast(jpeg, reference))
    GTEST_SKIP() << "needs ImageMagick, netpbm, cjpeg and djpeg";
  const Pnm want = ParsePnm(testing_support::ReadHostFile(reference));
  ASSERT_TRUE(want.valid());
  const Pnm ours = grey ? DumpPicture({"--mode", "2", "--indices"}, jpeg) : DumpPicture({}, jpeg);
  ASSERT_TRUE(ours.valid());
  ASSERT_EQ(ours.width, c.width);
  ASSERT_EQ(ours.height, c.height);
  ASSERT_EQ(ours.pixels.size(), want.pixels.size());
  EXPECT_GE(testing_support::Psnr(ours.pixels.data(), want.pixels.data(), want.pixels.size()), 45.0);
}

INSTANTIATE_TEST_SUITE_P(Photos, LyvDumpWide,
                         ::testing::Values(WideCase{4032, 3024, "-sample 2x2"}, WideCase{6000, 4000, "-sample 2x2"},
                                           WideCase{6000, 4000, "-sample 2x1"}, WideCase{6000, 4000, "-sample 1x1"},
                                           WideCase{6000, 4000, "-grayscale"}, WideCase{21842, 48, "-sample 2x2"},
                                           WideCase{21842, 40, "-sample 2x1"}, WideCase{21842, 40, "-sample 1x1"},
                                           WideCase{21842, 40, "-grayscale"},
                                           // restarts every 8 rows: 87424 blocks apart
                                           WideCase{21842, 256, "-sample 2x2 -restart 8"}),
                         [](const ::testing::TestParamInfo<WideCase>& info) {
                           std::string name = std::to_string(info.param.width) + "x" +
                                              std::to_string(info.param.height) + info.param.options;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The widest frame in every output mode, against its truecolor picture (close
// to djpeg's, above) within the bounds of the corpus picture's modes.
TEST_F(LyvDump, TheWidestFrameDecodesInEveryOutputMode) {
  const std::string photo = dir / "PHOTO.PPM";
  if (!testing_support::MakePhoto(photo, 21842, 64) || !testing_support::Cjpeg(photo, "-sample 2x2", dir / "W.JPG"))
    GTEST_SKIP() << "needs ImageMagick, netpbm and cjpeg";
  const Pnm truecolor = DumpPicture({}, dir / "W.JPG");
  ASSERT_TRUE(truecolor.valid());
  const ModeCase cases[] = {
      {{"--mode", "4"}, Compare::kColour, 5.0},   {{"--mode", "3"}, Compare::kColour, 28.0},
      {{"--mode", "11"}, Compare::kColour, 28.0}, {{"--mode", "2"}, Compare::kGrey, 2.0},
      {{"--mode", "1"}, Compare::kGrey, 10.0},    {{"--mode", "7"}, Compare::kGrey, 10.0},
      {{"--mode", "8"}, Compare::kGrey, 10.0},    {{"--mode", "0"}, Compare::kPreview8, 12.0},
      {{"--mode", "6"}, Compare::kPreview4, 12.0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.options[1]);
    const Pnm ours = DumpPicture(c.options, dir / "W.JPG");
    ASSERT_TRUE(ours.valid());
    const int block = c.compare == Compare::kPreview8 ? 8 : c.compare == Compare::kPreview4 ? 4 : 1;
    EXPECT_EQ(ours.width, (21842 + block - 1) / block);
    EXPECT_EQ(ours.height, 64 / block);
    if (c.compare != Compare::kColour) {
      EXPECT_TRUE(AllGrey(ours));
    }
    EXPECT_LT(MeanError(ours, truecolor, c.compare), c.meanError);
  }
}

// A frame wider than the widest row is refused for its width (also one of
// 65500 x 65500, at once); a cut wide file is shown as far as its data go,
// the rest as the decoder fills it; a widest frame whose height promises far
// more rows than its data hold decodes to the end without running away.
TEST_F(LyvDump, FramesPastTheWidestRowAreRefusedAndCutWideFilesDecode) {
  const std::string photo = dir / "PHOTO.PPM", past = dir / "PAST.PPM";
  if (!testing_support::MakePhoto(photo, 6000, 4000) || !testing_support::MakePhoto(past, 21843, 16) ||
      !testing_support::Cjpeg(photo, "-sample 2x2", dir / "PHOTO.JPG") ||
      !testing_support::Cjpeg(past, "-sample 2x2", dir / "PAST.JPG") ||
      !testing_support::DjpegFast(dir / "PHOTO.JPG", dir / "REF.PPM"))
    GTEST_SKIP() << "needs ImageMagick, netpbm, cjpeg and djpeg";
  // The frame header's height and width fields.
  auto withSize = [](std::string file, int width, int height) {
    const size_t frame = file.find("\xFF\xC0");
    file[frame + 5] = static_cast<char>(height >> 8), file[frame + 6] = static_cast<char>(height);
    file[frame + 7] = static_cast<char>(width >> 8), file[frame + 8] = static_cast<char>(width);
    return file;
  };
  const std::string pastFile = testing_support::ReadHostFile(dir / "PAST.JPG");
  testing_support::WriteHostFile(dir / "HUGE.JPG", withSize(pastFile, 65500, 65500));
  for (const std::string name : {"PAST.JPG", "HUGE.JPG"}) {
    const RunResult result = Dump({dir / name, dir / "OUT.PPM"});
    EXPECT_EQ(result.exitCode, 1) << name;
    EXPECT_EQ(result.err, "lyvdump: " + dir / name + ": JPEG wider than 21842 pixels is not supported\n");
  }
  testing_support::WriteHostFile(dir / "TALL.JPG", withSize(pastFile, 21842, 65500));
  const RunResult tall = Dump({"--null", dir / "TALL.JPG"});
  EXPECT_EQ(tall.exitCode, 0) << tall.err;

  const std::string whole = testing_support::ReadHostFile(dir / "PHOTO.JPG");
  testing_support::WriteHostFile(dir / "CUT.JPG", whole.substr(0, whole.size() / 3));
  const RunResult cut = Dump({dir / "CUT.JPG", dir / "OUT.PPM"});
  EXPECT_EQ(cut.exitCode, 4) << cut.err;
  EXPECT_EQ(cut.err, "lyvdump: " + dir / "CUT.JPG" + ": warning: the data end early\n");
  const Pnm ours = ParsePnm(testing_support::ReadHostFile(dir / "OUT.PPM"));
  const Pnm want = ParsePnm(testing_support::ReadHostFile(dir / "REF.PPM"));
  ASSERT_TRUE(ours.valid());
  ASSERT_EQ(ours.width, 6000);
  ASSERT_EQ(ours.height, 4000);
  // The first 800 rows lie well inside the first third of the data.
  const size_t top = size_t{6000} * 800 * 3;
  EXPECT_GE(testing_support::Psnr(ours.pixels.data(), want.pixels.data(), top), 45.0);
}

}  // namespace
