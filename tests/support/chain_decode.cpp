/*
 * Runs an image file through the viewer's probe, begin and row steps and keeps the rows it shows,
 * so a test can check their pixels. DecodeThroughChain drives the viewer's global state (output,
 * imageInfo, decodeSteps), so calls must not overlap. The output stage hands over rows in batches
 * to CaptureRows, which finds the current picture through a file-level pointer and files each row
 * under its number. ReadPnm stands apart: it loads reference pixels to compare with.
 */
#include "support/chain_decode.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "viewer/decoders/decoder_registry.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace testing_support {

namespace {

// The showRows callback receives only an index, so the picture travels through this pointer. It is
// set just around runDecode.
ChainPicture* capturing = nullptr;

// lastIndex is inclusive: 3 means the four slots 0 to 3. Rows may come in any order, since each
// slot carries its own row number.
bool CaptureRows(uint16_t lastIndex) {
  for (uint16_t i = 0; i <= lastIndex && i < viewer::kRowBuffers; ++i) {
    const uint16_t row = viewer::output.rowNumbers[i];
    // Rows past the shown height have no place in the picture and are dropped.
    if (row >= capturing->rows.size()) continue;
    const uint8_t* bytes = viewer::output.rowBuffers[i];
    // The bytes are copied, so the slot can be refilled. A row delivered twice keeps its last
    // content.
    capturing->rows[row].assign(bytes, bytes + viewer::output.outBytesPerRow);
  }
  return true;
}

uint16_t DisplayColoursOf(uint8_t mode) {
  switch (mode) {
    case 4: return 272;
    case 5: return 280;
    case 1: case 7: case 8: return 16;
    default: return 256;
  }
}

}  // namespace

bool ChainPicture::Complete() const {
  for (const auto& row : rows)
    if (row.empty()) return false;
  // A picture without rows, as after a failed probe, does not count as complete.
  return !rows.empty();
}

std::vector<uint8_t> ChainPicture::Pixels() const {
  const size_t rowBytes = size_t{width} * bytesPerPixel;
  std::vector<uint8_t> pixels;
  pixels.reserve(rowBytes * rows.size());
  for (const auto& row : rows) {
    // Every row is brought to the same length, so row y starts at y * rowBytes. With width 10 and
    // 3 bytes per pixel that is 30: a 32-byte row loses two bytes, a 28-byte row gains two zeros.
    std::vector<uint8_t> padded(row.begin(), row.begin() + std::min(row.size(), rowBytes));
    padded.resize(rowBytes, 0);
    pixels.insert(pixels.end(), padded.begin(), padded.end());
  }
  return pixels;
}

ChainPicture DecodeThroughChain(const std::string& dosName, const ChainOptions& options) {
  using namespace viewer;
  ChainPicture picture;
  // Allocated once and shared by later calls, so the pointer given to OutputInit outlives this
  // function.
  static std::vector<uint8_t> buffer(kInputBufferBytes);
  OutputInit(buffer.data());
  if (options.registerDecoders == nullptr) {
    RegisterDecoders();
  } else {
    InitFormatChain();
    options.registerDecoders();
  }
  output.byteOrderBgr = options.blueFirst;
  output.hicolor15 = false;
  output.displayColours = DisplayColoursOf(options.outputMode);
  if (!OpenImageFile(dosName)) return picture;
  // The probe may run in another mode than the decoding; the real output mode is set once the file
  // is recognised.
  imageInfo.outputMode = options.probeMode;
  picture.recognised = formatChain();
  if (picture.recognised) {
    imageInfo.outputMode = options.outputMode;
    // The fit is set before beginDecode, and the shown size is read after it. A fitHeight alone
    // has no effect.
    if (options.fitWidth != 0) SetScaling(options.fitWidth, options.fitHeight);
    picture.begun = decodeSteps.beginDecode();
    if (picture.begun) {
      picture.info = imageInfo;
      picture.width = output.shownWidth;
      picture.height = output.shownHeight;
      picture.bytesPerPixel = output.outBytesPerPixel;
      // The empty rows must exist before decoding starts, because CaptureRows ignores numbers
      // beyond this size.
      picture.rows.assign(output.shownHeight, {});
      capturing = &picture;
      output.showRows = CaptureRows;
      decodeSteps.runDecode();
      capturing = nullptr;
      // Copied again so that the picture ends with whatever the row loop left in imageInfo.
      picture.info = imageInfo;
    }
    EndOutput();
  }
  CloseImageFile();
  return picture;
}

std::string InformationText(const ChainPicture& picture) {
  // The text is built from the global imageInfo, which this call overwrites.
  viewer::imageInfo = picture.info;
  return viewer::FormatInformationText(viewer::FileInformationFromImage());
}

bool ReadPnm(const std::string& hostPath, uint32_t& width, uint32_t& height, int& channels,
             std::vector<uint8_t>& pixels) {
  std::ifstream in(hostPath, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return false;
  channels = data[1] == '6' ? 3 : 1;
  size_t pos = 2;
  unsigned long fields[3] = {};
  for (unsigned long& field : fields) {
    // Whitespace and comments running to the end of their line may precede each of the three
    // numbers.
    while (pos < data.size() && (std::isspace(static_cast<unsigned char>(data[pos])) || data[pos] == '#')) {
      if (data[pos] == '#')
        while (pos < data.size() && data[pos] != '\n') ++pos;
      else
        ++pos;
    }
    if (pos >= data.size() || !std::isdigit(static_cast<unsigned char>(data[pos]))) return false;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos])))
      field = field * 10 + static_cast<unsigned long>(data[pos++] - '0');
  }
  ++pos;  // the one whitespace byte after maxval
  width = static_cast<uint32_t>(fields[0]);
  height = static_cast<uint32_t>(fields[1]);
  if (fields[2] != 255) return false;
  // For "P6\n2 1\n255\n" the pixels start at byte 11 and take 2 * 1 * 3 = 6 bytes, so 17 bytes are
  // enough. Bytes after the pixels are ignored.
  const size_t bytes = size_t{width} * height * static_cast<size_t>(channels);
  if (data.size() < pos + bytes) return false;
  pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(pos), data.begin() + static_cast<std::ptrdiff_t>(pos + bytes));
  return true;
}

}  // namespace testing_support
