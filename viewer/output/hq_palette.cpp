// The 3-3-2 colour cube and the high-quality palette read from a companion
// file. The companion holds 256 palette entries (8-bit red, green, blue) and a
// decision tree of 511 two-byte nodes; the tree is walked once for every
// 15-bit colour to fill a 32768-byte map, so that converting a pixel is one
// table lookup. The map's memory comes from the conventional arena, like
// every buffer the program would get from DOS.
#include "viewer/output/hq_palette.h"

#include <array>

#include "platform/dos/conventional_memory.h"
#include "platform/dos/files.h"
#include "platform/dos/path_limits.h"
#include "viewer/decoders/image_info.h"
#include "viewer/output/dither_tables.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/output_pipeline.h"

namespace viewer {
namespace {

namespace dos = platform::dos;

constexpr int kNodes = 511;
constexpr uint32_t kMapAllocation = kHqMapBytes + 15;  // room to start on a 16-byte boundary

struct TreeNode {
  bool leaf = true;
  uint8_t value = 0;      // palette index of a leaf
  uint8_t component = 0;  // 0 blue, 1 green, 2 red
  uint8_t threshold = 0;  // the first child takes components up to this value
  uint16_t children = 0;  // index of the first of the two children
};

struct HqModule {
  void* mapBlock = nullptr;   // the arena block
  uint8_t* map = nullptr;     // its first 16-byte boundary
  std::array<TreeNode, kNodes> nodes{};
};
HqModule hq;

std::string CompanionName(const std::string& imageName) {
  size_t base = imageName.find_last_of("\\/:");
  base = base == std::string::npos ? 0 : base + 1;
  const size_t dot = imageName.find('.', base);
  std::string name = imageName.substr(0, dot) + ".256";
  if (name.size() > dos::kDosMaxPath) name.resize(dos::kDosMaxPath);
  return name;
}

bool ReadExactly(dos::Handle handle, void* destination, uint32_t count) {
  uint32_t done = 0;
  return dos::Read(handle, destination, count, done) == dos::kOk && done == count;
}

bool AtEndOfFile(dos::Handle handle) {
  uint8_t extra = 0;
  uint32_t done = 0;
  return dos::Read(handle, &extra, 1, done) == dos::kOk && done == 0;
}

void DecodeNodes(const uint8_t* bytes) {
  for (int i = 0; i < kNodes; ++i) {
    const uint8_t b0 = bytes[2 * i], b1 = bytes[2 * i + 1];
    TreeNode& node = hq.nodes[static_cast<size_t>(i)];
    node.leaf = b1 >= 0xC0;
    node.value = b0;
    node.component = static_cast<uint8_t>(b1 >> 6);
    node.threshold = static_cast<uint8_t>(b1 >> 1 & 31);
    node.children = static_cast<uint16_t>((b1 & 1) * 256 + b0);
  }
}

// Every inner node reachable from the root must name a child pair inside the
// table, and no path may come back to a node on it: then every walk ends at a
// leaf within at most 511 steps.
bool TreeIsSound() {
  enum : uint8_t { kUnseen, kOnPath, kDone };
  std::array<uint8_t, kNodes> state{};
  struct Frame {
    uint16_t node;
    uint8_t nextChild;
  };
  std::array<Frame, kNodes + 1> stack{};
  int depth = 0;
  stack[0] = {0, 0};
  state[0] = kOnPath;
  while (depth >= 0) {
    Frame& frame = stack[static_cast<size_t>(depth)];
    const TreeNode& node = hq.nodes[frame.node];
    if (node.leaf || frame.nextChild == 2) {
      state[frame.node] = kDone;
      --depth;
      continue;
    }
    if (node.children + 1 >= kNodes) return false;
    const auto child = static_cast<uint16_t>(node.children + frame.nextChild++);
    if (state[child] == kOnPath) return false;
    if (state[child] == kDone) continue;
    state[child] = kOnPath;
    stack[static_cast<size_t>(++depth)] = {child, 0};
  }
  return true;
}

void FillMap() {
  uint8_t* out = hq.map;
  for (int r = 0; r < 32; ++r)
    for (int g = 0; g < 32; ++g)
      for (int b = 0; b < 32; ++b) {
        const int components[3] = {b, g, r};
        const TreeNode* node = &hq.nodes[0];
        while (!node->leaf)
          node = &hq.nodes[node->children + (components[node->component] > node->threshold ? 1 : 0)];
        *out++ = node->value;
      }
}

int TrueStride() { return imageInfo.colourCode == kColourTruecolor32 ? 4 : 3; }

uint8_t Index332(const DitherTables& t, uint8_t b, uint8_t g, uint8_t r, int i, int x) {
  const auto table = static_cast<size_t>(2 * (i & 1) + (x & 1));
  return static_cast<uint8_t>(t.red3[table][r] << 5 | t.green3[table][g] << 2 | t.blue2[table][b]);
}

template <class Convert>
void ForEachPixel(int pixelBytes, Convert&& convert) {
  for (int i = 0; i < kRowBuffers; ++i) {
    uint8_t* row = output.rowBuffers[static_cast<size_t>(i)];
    if (!row) continue;
    for (int x = 0; x < imageInfo.width; ++x) row[x] = convert(row + x * pixelBytes, i, x);
  }
}

}  // namespace

void Palette332() {
  for (int i = 0; i < 256; ++i) {
    uint8_t* entry = &imageInfo.palette[static_cast<size_t>(i) * 3];
    entry[0] = static_cast<uint8_t>((i >> 5 & 7) * 9);
    entry[1] = static_cast<uint8_t>((i >> 2 & 7) * 9);
    entry[2] = static_cast<uint8_t>((i & 3) * 21);
  }
  output.displayColours = 256;
  interfaceColours = InterfaceColours{255, 255, 0};
}

const uint8_t* HqMap() { return hq.map; }

void FreeHqMap() {
  if (hq.mapBlock) dos::FreeBytes(hq.mapBlock);
  hq.mapBlock = nullptr;
  hq.map = nullptr;
}

bool BuildHqPalette(const std::string& imageName) {
  if (dos::LargestFreeBytes() < kHqMapBytes) return false;
  dos::Handle handle = 0;
  if (dos::Open(CompanionName(imageName), dos::OpenMode::kRead, handle) != dos::kOk) return false;
  if (!ReadExactly(handle, imageInfo.palette.data(), 768)) {
    dos::Close(handle);
    return false;
  }
  for (uint8_t& component : imageInfo.palette) component /= 4;
  FreeHqMap();
  if (dos::LargestFreeBytes() < kHqMapBytes) {
    dos::Close(handle);
    return false;
  }
  hq.mapBlock = dos::AllocateBytes(kMapAllocation);
  if (!hq.mapBlock) {
    dos::Close(handle);
    return false;
  }
  const auto address = reinterpret_cast<uintptr_t>(hq.mapBlock);
  hq.map = reinterpret_cast<uint8_t*>((address + 15) & ~static_cast<uintptr_t>(15));
  // The tree is read into the map's memory, decoded, then overwritten by the map.
  const bool read = ReadExactly(handle, hq.map, kHqCompanionBytes - 768) && AtEndOfFile(handle);
  dos::Close(handle);
  if (!read) {
    FreeHqMap();
    return false;
  }
  DecodeNodes(hq.map);
  if (!TreeIsSound()) {
    FreeHqMap();
    return false;
  }
  FillMap();
  output.hqPaletteReady = true;
  return true;
}

void TrueTo332() {
  const DitherTables& t = Dither();
  ForEachPixel(TrueStride(), [&t](const uint8_t* p, int i, int x) { return Index332(t, p[0], p[1], p[2], i, x); });
}

void HicolorTo332() {
  const DitherTables& t = Dither();
  ForEachPixel(2, [&t](const uint8_t* p, int i, int x) {
    const auto w = static_cast<uint16_t>(p[0] | p[1] << 8);
    return Index332(t, static_cast<uint8_t>((w & 31) << 3), static_cast<uint8_t>((w >> 5 & 31) << 3),
                    static_cast<uint8_t>((w >> 10 & 31) << 3), i, x);
  });
}

void TrueToHq() {
  const uint8_t* map = hq.map;
  if (!map) return;
  ForEachPixel(TrueStride(), [map](const uint8_t* p, int, int) {
    return map[(p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3];
  });
}

void HicolorToHq() {
  const uint8_t* map = hq.map;
  if (!map) return;
  // The word's top bit is not part of the colour; masking keeps the index
  // inside the 32768-byte map whatever the decoder left there.
  ForEachPixel(2, [map](const uint8_t* p, int, int) { return map[(p[0] | p[1] << 8) & 0x7FFF]; });
}

}  // namespace viewer
