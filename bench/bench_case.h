// The cases of lyvbench: each format's suite makes its files in the bench
// folder (once; later runs reuse them) and adds its cases. A case decodes one
// file with our decoder and with the library users would pick instead.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct BenchCase {
  std::string name;
  std::function<bool()> ours;    // false when the decode failed
  std::function<bool()> theirs;
};

// Adds the suite's cases; false (with a message on stderr) when its files
// cannot be made. The folder is drive C: of the virtual PC.
using BenchSuite = bool (*)(const std::filesystem::path& folder, std::vector<BenchCase>& cases);

// Runs a shell command; true when it exits with 0.
bool RunCommand(const std::string& command);
// Makes a file with a shell command unless it exists; the command writes '%o'.
bool MakeOnce(const std::filesystem::path& target, const std::string& command);
// The 4000x3000 photo-like PPM (a blurred fractal plasma) in the folder, made
// once; empty when it cannot be made.
std::filesystem::path PlasmaSource(const std::filesystem::path& folder);
// The viewer's 65528-byte input buffer, from the virtual PC's arena.
uint8_t* InputBuffer();
// Ours for every format of the chain: the file of the bench folder through
// the probe of the one decoder registered, its begin routine and row loop
// and the output stage in outputMode (5: truecolor, blue first), into rows
// that are thrown away. False when it is refused or, with allRows, when
// fewer rows than the image's height arrived.
bool DecodeThroughChain(const std::string& name, void (*registerDecoder)(), uint8_t outputMode,
                        bool allRows = true);
// Theirs for BMP and Targa (built with MagickWand only): ImageMagick reads
// the file named by spec ("TGA:name" names the format) and exports its pixels
// in the channel order ("RGB", "BGR").
bool ReadWithMagickWand(const std::string& spec, const char* channels);

bool AddJpegCases(const std::filesystem::path& folder, std::vector<BenchCase>& cases);
bool AddGifCases(const std::filesystem::path& folder, std::vector<BenchCase>& cases);
bool AddTgaCases(const std::filesystem::path& folder, std::vector<BenchCase>& cases);
bool AddBmpCases(const std::filesystem::path& folder, std::vector<BenchCase>& cases);
bool AddPnmCases(const std::filesystem::path& folder, std::vector<BenchCase>& cases);
bool AddInflateCases(const std::filesystem::path& folder, std::vector<BenchCase>& cases);
bool AddPngCases(const std::filesystem::path& folder, std::vector<BenchCase>& cases);

}  // namespace bench
