// The JPEG file layer. Segments are read field by field straight from the
// file (no buffering: the entropy-data buffer is filled only when the scan
// starts). Two passes share the start and the marker loop: the decoding pass
// reads the tables, the file-information pass only checks the frame.
// Only baseline and extended sequential Huffman frames with 8-bit samples,
// one or three components and the samplings the MCU rows know are accepted.
#include "viewer/jpeg/jpeg_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "viewer/jpeg/jpeg_huffman.h"
#include "viewer/jpeg/jpeg_progressive.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {

JpegState jpeg;

namespace {

namespace dos = platform::dos;

constexpr uint32_t kStartSearchBytes = 2047;
// The widest truecolor rows (three bytes a pixel, grey shown in truecolor
// too) the output stage and the image store hold.
constexpr uint16_t kMaxWidth = WidestRow(3);

struct StreamState {
  uint8_t marker = 0;      // the marker code just read
  int32_t remaining = 0;   // bytes left in the current segment
};
StreamState stream;

bool ReadField(void* destination, uint32_t count) {
  uint32_t done = 0;
  const dos::DosError error = dos::Read(jpeg.jpegFile, destination, count, done);
  if (error != dos::kOk || done != count) {
    jpeg.jpegError = kJpegReadFailed;
    return false;
  }
  return true;
}

bool ReadByte(uint8_t& value) { return ReadField(&value, 1); }

bool ReadWord(uint16_t& value) {
  uint8_t bytes[2];
  if (!ReadField(bytes, 2)) return false;
  value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  return true;
}

bool ReadLength() {
  uint16_t length = 0;
  if (!ReadWord(length)) return false;
  stream.remaining = static_cast<int32_t>(length) - 2;
  return true;
}

void SkipSegment() {
  // A length below 2 skips nothing; the next marker search still moves on.
  if (stream.remaining > 0) {
    uint32_t position = 0;
    if (dos::Seek(jpeg.jpegFile, stream.remaining, dos::SeekOrigin::kCurrent, position) != dos::kOk)
      jpeg.jpegError = kJpegReadFailed;
  }
  stream.remaining = 0;
  stream.marker = 0;
}

bool NextMarker() {
  uint8_t value = 0;
  do {
    if (!ReadByte(value)) return false;
  } while (value != 0xFF);
  do {
    if (!ReadByte(value)) return false;
  } while (value == 0xFF);
  stream.marker = value;
  return true;
}

// The frame header; with storeComponents false only width, height and the
// component count are kept (the file-information pass). False = refused.
// Notes why the frame was refused; false.
bool Refuse(JpegRefusal why) {
  jpeg.refusal = why;
  jpeg.refusedMarker = stream.marker;
  return false;
}

bool ReadFrameHeader(bool storeComponents) {
  // SOF2, progressive Huffman, goes through the coefficient image.
  if (stream.marker > 0xC2) return Refuse(kRefusedProcess);
  if (!ReadLength()) return false;
  uint8_t fields[6];
  if (!ReadField(fields, sizeof fields)) return false;
  const uint8_t precision = fields[0];
  const uint16_t height = static_cast<uint16_t>(fields[1] << 8 | fields[2]);
  const uint16_t width = static_cast<uint16_t>(fields[3] << 8 | fields[4]);
  const uint8_t count = fields[5];
  if (precision != 8) return Refuse(kRefusedPrecision);
  if (count != 1 && count != 3) return Refuse(kRefusedComponents);
  if (stream.remaining - 6 != 3 * count) return false;
  uint8_t records[9];
  if (!ReadField(records, 3u * count)) return false;
  stream.remaining = 0;
  if (width > kMaxWidth) return Refuse(kRefusedWidth);
  if (width == 0 || height == 0) return false;

  uint8_t h[3], v[3];
  for (int i = 0; i < count; ++i) {
    h[i] = records[3 * i + 1] >> 4;
    v[i] = records[3 * i + 1] & 15;
    // A table number above 3 would index past the four tables.
    if (records[3 * i + 2] > 3) return false;
  }
  uint8_t sampling = 0;
  if (count == 1) {
    if (h[0] != 1 || v[0] != 1) return Refuse(kRefusedSampling);
    sampling = 0;
  } else {
    if (h[1] != 1 || v[1] != 1 || h[2] != 1 || v[2] != 1) return Refuse(kRefusedSampling);
    if (h[0] == 1) {
      if (v[0] != 1) return Refuse(kRefusedSampling);
      sampling = 3;
    } else {
      // The MCU rows decode a first component two blocks wide only.
      if (h[0] != 2 || (v[0] != 1 && v[0] != 2)) return Refuse(kRefusedSampling);
      sampling = v[0];
    }
  }

  jpeg.jpegWidth = width;
  jpeg.jpegHeight = height;
  jpeg.jpegComponents = count;
  jpeg.progressive = stream.marker == 0xC2;
  jpeg.frameRead = true;
  if (!storeComponents) return true;
  for (int i = 0; i < count; ++i) {
    JpegComponent& component = jpeg.frameComponents[i];
    component.identifier = records[3 * i];
    component.h = h[i];
    component.v = v[i];
    component.quantTable = records[3 * i + 2];
  }
  jpeg.jpegSampling = sampling;
  const bool wide = sampling == 1 || sampling == 2;
  jpeg.mcusPerRow = static_cast<uint16_t>(wide ? (width + 15) / 16 : (width + 7) / 8);
  jpeg.blocksPerRow = static_cast<uint16_t>(wide ? 2 * jpeg.mcusPerRow : jpeg.mcusPerRow);
  jpeg.rowsPerMcuRow = sampling == 2 ? 16 : 8;
  return true;
}

void ReadFrame() {
  if (!ReadFrameHeader(true) && jpeg.jpegError == kJpegOk) jpeg.jpegError = kJpegUnsupported;
}

void CheckFrame() {
  if (!ReadFrameHeader(false) && jpeg.jpegError == kJpegOk) jpeg.jpegError = kJpegUnsupported;
}

// A malformed table (number above 3, more codes than the segment or 256, or
// more codes of a length than that length has) ends the segment's processing
// with no error; the marker search resumes behind it.
void ReadHuffman() {
  if (!ReadLength()) return;
  while (stream.remaining > 0) {
    uint8_t selector = 0;
    if (!ReadByte(selector)) return;
    const int number = selector & 15;
    const int tableClass = (selector >> 4) & 1;
    if (number > 3) return;
    std::array<uint8_t, 17> counts{};
    if (!ReadField(counts.data() + 1, 16)) return;
    stream.remaining -= 17;
    int32_t total = 0;
    uint32_t code = 0;
    bool overfull = false;
    for (int length = 1; length <= 16; ++length) {
      total += counts[length];
      code += counts[length];
      if (code > (1u << length)) overfull = true;
      code <<= 1;
    }
    if (total > 256 || total > stream.remaining || overfull) return;
    std::array<uint8_t, 256> symbols{};
    if (!ReadField(symbols.data(), static_cast<uint32_t>(total))) return;
    stream.remaining -= total;
    HuffmanTable& table = jpeg.huffmanTables[2 * number + tableClass];
    table.counts = counts;
    table.symbols = symbols;
  }
}

void ReadQuant() {
  if (!ReadLength()) return;
  const std::array<uint16_t, 64>& scale = JpegScaleFactors();
  while (stream.remaining > 0) {
    uint8_t selector = 0;
    if (!ReadByte(selector)) return;
    const int number = selector & 15;
    if (number > 3) return;
    std::array<uint32_t, 64> values{};
    uint8_t raw[128];
    if (selector > 15) {
      if (!ReadField(raw, 128)) return;
      for (int k = 0; k < 64; ++k) values[k] = static_cast<uint32_t>(raw[2 * k] << 8 | raw[2 * k + 1]);
      stream.remaining -= 129;
    } else {
      if (!ReadField(raw, 64)) return;
      for (int k = 0; k < 64; ++k) values[k] = raw[k];
      stream.remaining -= 65;
    }
    std::array<uint16_t, 64>& table = jpeg.quantTables[number];
    for (int k = 0; k < 64; ++k) table[k] = static_cast<uint16_t>((values[k] * scale[k] + 2048) / 4096);
  }
}

void ReadRestart() {
  if (!ReadLength()) return;
  // Any other length reads nothing more; the marker search resynchronises.
  if (stream.remaining == 2) {
    uint16_t interval = 0;
    if (ReadWord(interval)) jpeg.restartInterval = interval;
    stream.remaining = 0;
  }
}

void SkipByLength() {
  if (ReadLength()) SkipSegment();
}

// Both passes begin alike; false when no start of image was found.
bool BeginPass() {
  jpeg.jpegError = kJpegOk;
  jpeg.refusal = kRefusedNothing;
  stream.marker = 0;
  jpeg.restartInterval = 0;
  jpeg.frameRead = false;
  jpeg.progressive = false;
  const uint8_t marker = JpegFindStart();
  if (jpeg.jpegError != kJpegOk) return false;
  if (marker != 0xD8) {
    jpeg.jpegError = kJpegNoStart;
    return false;
  }
  return true;
}

// The first scan header ends both passes; it needs a frame before it.
void ReachScan() { jpeg.jpegError = jpeg.frameRead ? kJpegOk : kJpegUnsupported; }

}  // namespace

const std::array<uint16_t, 64>& JpegScaleFactors() {
  static const std::array<uint16_t, 64> factors = [] {
    std::array<uint16_t, 64> table{};
    const double pi = std::acos(-1.0);
    auto a = [&](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16); };
    for (int k = 0; k < 64; ++k) {
      const int natural = kZigzagPosition[k];
      table[k] = static_cast<uint16_t>(std::lround(16384.0 * a(natural / 8) * a(natural % 8)));
    }
    return table;
  }();
  return factors;
}

void JpegInit(uint8_t* buffer, uint32_t size) {
  jpeg.jpegBuffer = buffer;
  jpeg.jpegBufferSize = size;
  jpeg.byteOrderBgr = true;
  jpeg.jpegError = kJpegOk;
}

void JpegOpen(const std::string& name) {
  jpeg.jpegError = kJpegOk;
  // Never cut: the file services refuse a name past DOS's limits, where a
  // cut one could name another file.
  const std::string& path = name;
  dos::Handle handle = 0;
  if (dos::Open(path, dos::OpenMode::kRead, handle) != dos::kOk) {
    jpeg.jpegError = kJpegReadFailed;
    return;
  }
  jpeg.jpegFile = handle;
  jpeg.ownFile = true;
  uint32_t size = 0;
  if (dos::FileSize(handle, size) != dos::kOk) {
    jpeg.jpegError = kJpegReadFailed;
    return;
  }
  jpeg.jpegFileSize = size;
}

void JpegClose() {
  if (!jpeg.ownFile) return;
  jpeg.ownFile = false;
  if (dos::Close(jpeg.jpegFile) != dos::kOk) jpeg.jpegError = kJpegReadFailed;
}

uint8_t JpegFindStart() {
  jpeg.startBehindData = false;
  uint8_t first = 0;
  if (!ReadByte(first)) return 0;
  if (first == 0xFF) {
    uint8_t marker = 0;
    return ReadByte(marker) ? marker : 0;
  }
  // Data in front of the stream: search the next bytes for FF D8 FF.
  std::array<uint8_t, kStartSearchBytes> local{};
  uint8_t* bytes = local.data();
  uint32_t room = kStartSearchBytes;
  if (jpeg.jpegBuffer != nullptr) {
    bytes = jpeg.jpegBuffer;
    room = std::min(room, jpeg.jpegBufferSize);
  }
  uint32_t done = 0;
  if (dos::Read(jpeg.jpegFile, bytes, room, done) != dos::kOk) {
    jpeg.jpegError = kJpegReadFailed;
    return 0;
  }
  for (uint32_t i = 0; i + 2 < done; ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD8 && bytes[i + 2] == 0xFF) {
      uint32_t position = 0;
      if (dos::Seek(jpeg.jpegFile, static_cast<int32_t>(1 + i + 2), dos::SeekOrigin::kStart, position) !=
          dos::kOk) {
        jpeg.jpegError = kJpegReadFailed;
        return 0;
      }
      jpeg.startBehindData = true;
      return 0xD8;
    }
  }
  return 0;
}

void JpegReadHeaders() {
  if (!BeginPass()) return;
  while (jpeg.jpegError == kJpegOk) {
    if (!NextMarker()) return;
    const uint8_t m = stream.marker;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    switch (m) {
      case 0xC0:
      case 0xC1:
      case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
      case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
        ReadFrame();
        break;
      case 0xC4:
        ReadHuffman();
        break;
      case 0xC8:
      case 0xD8:
      case 0xD9:
        jpeg.jpegError = kJpegBadMarker;
        return;
      case 0xDA:
        ReachScan();
        return;
      case 0xCC:  // arithmetic coding conditioning
        Refuse(kRefusedProcess);
        jpeg.jpegError = kJpegUnsupported;
        return;
      case 0xDB:
        ReadQuant();
        break;
      case 0xDD:
        ReadRestart();
        break;
      default:  // APPn (a JFIF header included), COM and the rest: nothing is used
        SkipByLength();
        break;
    }
  }
}

void JpegScanHeaders() {
  if (!BeginPass()) return;
  while (jpeg.jpegError == kJpegOk) {
    if (!NextMarker()) return;
    const uint8_t m = stream.marker;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    if (m == 0xC8 || m == 0xD8 || m == 0xD9) {
      jpeg.jpegError = kJpegBadMarker;
      return;
    }
    if (m == 0xDA) {
      ReachScan();
      return;
    }
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xCC) {
      CheckFrame();
    } else {
      SkipByLength();
    }
  }
}

bool JpegReadScanHeader(bool allComponents) {
  if (!ReadLength()) return false;
  uint8_t count = 0;
  if (!ReadByte(count)) return false;
  if (!jpeg.frameRead || count < 1 || count > jpeg.jpegComponents || stream.remaining != 2 * count + 4 ||
      (allComponents && count < jpeg.jpegComponents)) {
    jpeg.jpegError = kJpegUnsupported;
    return false;
  }
  uint16_t blocks = 0;
  for (int slot = 0; slot < count; ++slot) {
    uint8_t fields[2];
    if (!ReadField(fields, 2)) return false;
    int found = 255;
    for (int i = 0; i < jpeg.jpegComponents; ++i)
      if (jpeg.frameComponents[i].identifier == fields[0]) found = i;
    const int acTable = fields[1] & 15;
    const int dcTable = fields[1] >> 4;
    if (found > 3 || acTable > 3 || dcTable > 3) {
      jpeg.jpegError = kJpegUnsupported;
      return false;
    }
    JpegComponent& component = jpeg.scanComponents[slot];
    component = jpeg.frameComponents[found];
    component.acTable = static_cast<uint16_t>(acTable);
    component.dcTable = static_cast<uint16_t>(dcTable);
    component.dcPredictor = 0;
    jpeg.scanFrameIndex[slot] = static_cast<uint8_t>(found);
    blocks = static_cast<uint16_t>(blocks + component.h * component.v);
  }
  uint8_t spectral[3];
  if (!ReadField(spectral, 3)) return false;
  stream.remaining = 0;
  jpeg.spectralStart = spectral[0];
  jpeg.spectralEnd = spectral[1];
  jpeg.approxHigh = spectral[2] >> 4;
  jpeg.approxLow = spectral[2] & 15;
  jpeg.scanComponentCount = count;
  jpeg.blocksPerMcu = blocks;
  return true;
}

bool JpegNextScan(bool& endOfImage) {
  endOfImage = false;
  while (jpeg.jpegError == kJpegOk) {
    if (!NextMarker()) return false;
    const uint8_t m = stream.marker;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    switch (m) {
      case 0xC4: ReadHuffman(); break;
      case 0xDB: ReadQuant(); break;
      case 0xDD: ReadRestart(); break;
      case 0xDA: return true;
      case 0xD9: endOfImage = true; return false;
      case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC8:
      case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
      case 0xD8:
        return false;  // a second frame ends the scans
      default: SkipByLength(); break;
    }
  }
  return false;
}

void JpegStartScan() {
  jpeg.jpegError = kJpegOk;
  if (jpeg.frameRead && jpeg.progressive) {
    // The scans are decoded at the first MCU row, from here.
    uint32_t position = 0;
    if (dos::Seek(jpeg.jpegFile, 0, dos::SeekOrigin::kCurrent, position) != dos::kOk) {
      jpeg.jpegError = kJpegReadFailed;
      return;
    }
    if (!JpegReadScanHeader(false)) return;
    ProgressiveBegin(position);
    // The block decoder's state starts empty, as for any scan.
    if (jpeg.jpegError == kJpegOk) JpegBuildTables();
    return;
  }
  // A colour scan must name all three components: the MCU rows decode
  // slots 0, 1 and 2 as luminance, blue and red difference.
  if (!JpegReadScanHeader(jpeg.jpegComponents == 3)) return;
  JpegBuildTables();
}

}  // namespace viewer
