// The colour MCU-row routines. One fused loop per (sampling, packer): the
// blocks of a chunk of MCUs are decoded into the work buffer, transformed in
// place, and every pixel is converted (chroma replicated, not interpolated),
// clamped and packed in one pass. Each chroma sample's three contributions
// are looked up once and serve the two pixels beside each other.
#include "viewer/jpeg/jpeg_colour.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "viewer/jpeg/jpeg_huffman.h"
#include "viewer/jpeg/jpeg_idct.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/output/dither_tables.h"

namespace viewer {
namespace {

struct ColourModule {
  JpegColourTables tables{};
  // clamp[v + kClampBias] = v limited to 0..255, for every sum Y + chroma.
  std::array<uint8_t, 1024> clamp{};
  bool built = false;
};
ColourModule colour;
constexpr int kClampBias = 384;

void BuildTables() {
  // factor = numerator / 100000, rounded exactly (a tie, 1.772 x 125, goes up).
  auto rounded = [](int64_t numerator, int c) {
    const int64_t twice = 2 * numerator * (c - 128) + 100000;
    const int64_t d = 200000;
    return static_cast<int16_t>(twice >= 0 ? twice / d : -((-twice + d - 1) / d));
  };
  for (int c = 0; c < 256; ++c) {
    colour.tables.crToR[c] = rounded(140200, c);
    colour.tables.cbToG[c] = rounded(34414, c);
    colour.tables.crToG[c] = rounded(71414, c);
    colour.tables.cbToB[c] = rounded(177200, c);
  }
  for (int v = 0; v < 1024; ++v) colour.clamp[v] = static_cast<uint8_t>(std::clamp(v - kClampBias, 0, 255));
  colour.built = true;
}

// ---- Packers: constructed per output row (its row parity), Put<odd> per pixel ----

template <bool kBlueFirst>
struct PackTrue {
  uint8_t* row;
  PackTrue(uint8_t* r, int) : row(r) {}
  template <int kOdd>
  void Put(uint32_t p, uint32_t red, uint32_t green, uint32_t blue) {
    const uint32_t first = kBlueFirst ? blue : red, last = kBlueFirst ? red : blue;
    if constexpr (std::endian::native == std::endian::little) {
      // A 4-byte unit; the next pixel overwrites its fourth byte (the row
      // buffer's extra byte takes the last one).
      const uint32_t v = first | green << 8 | last << 16;
      std::memcpy(row + 3 * p, &v, 4);
    } else {
      row[3 * p] = static_cast<uint8_t>(first), row[3 * p + 1] = static_cast<uint8_t>(green);
      row[3 * p + 2] = static_cast<uint8_t>(last), row[3 * p + 3] = 0;
    }
  }
};

inline void PutWord(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v), at[1] = static_cast<uint8_t>(v >> 8);
}

template <bool k16>
struct PackHicolor {
  uint8_t* row;
  PackHicolor(uint8_t* r, int) : row(r) {}
  template <int kOdd>
  void Put(uint32_t p, uint32_t red, uint32_t green, uint32_t blue) {
    const uint32_t v = k16 ? (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3
                           : (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
    PutWord(row + 2 * p, v);
  }
};

// Dithered: every component through its 5-bit table; in 16-bit words the
// green keeps 5 bits in the upper part of its 6-bit field.
template <bool k16>
struct PackHicolorDither {
  uint8_t* row;
  const uint8_t *red[2], *green[2], *blue[2];
  PackHicolorDither(uint8_t* r, int rowParity) : row(r) {
    const DitherTables& d = Dither();
    for (int i = 0; i < 2; ++i) {
      red[i] = d.red5[2 * rowParity + i].data();
      green[i] = d.green5[2 * rowParity + i].data();
      blue[i] = d.blue5[2 * rowParity + i].data();
    }
  }
  template <int kOdd>
  void Put(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t v = k16 ? uint32_t{red[kOdd][r]} << 11 | uint32_t{green[kOdd][g]} << 6 | blue[kOdd][b]
                           : uint32_t{red[kOdd][r]} << 10 | uint32_t{green[kOdd][g]} << 5 | blue[kOdd][b];
    PutWord(row + 2 * p, v);
  }
};

struct Pack332 {
  uint8_t* row;
  const uint8_t *red[2], *green[2], *blue[2];
  Pack332(uint8_t* r, int rowParity) : row(r) {
    const DitherTables& d = Dither();
    for (int i = 0; i < 2; ++i) {
      red[i] = d.red3[2 * rowParity + i].data();
      green[i] = d.green3[2 * rowParity + i].data();
      blue[i] = d.blue2[2 * rowParity + i].data();
    }
  }
  template <int kOdd>
  void Put(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    row[p] = static_cast<uint8_t>(red[kOdd][r] << 5 | green[kOdd][g] << 2 | blue[kOdd][b]);
  }
};

// The plain 15-bit value indexes the high-quality colour map.
struct PackHq {
  uint8_t* row;
  const uint8_t* map;
  PackHq(uint8_t* r, int) : row(r), map(jpeg.hqMap) {}
  template <int kOdd>
  void Put(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    row[p] = map[(r >> 3) << 10 | (g >> 3) << 5 | b >> 3];
  }
};

// ---- The routine ----

template <class Pack, int kOdd>
inline void Pixel(Pack& pack, const uint8_t* clamp, uint32_t p, int y, int rAdd, int gSub, int bAdd) {
  pack.template Put<kOdd>(p, clamp[y + rAdd], clamp[y - gSub], clamp[y + bAdd]);
}

// Sampling 1: 2x1, 2: 2x2, 3: 1x1.
template <class Pack, int kSampling>
void ColourRow() {
  constexpr uint32_t kLuma = kSampling == 1 ? 2 : kSampling == 2 ? 4 : 1;
  constexpr uint32_t kBlocks = kLuma + 2;
  // A chunk's blocks must fit the 510 places of the work buffer.
  constexpr uint32_t kChunk = kSampling == 1 ? 125 : kSampling == 2 ? 83 : 167;
  constexpr uint32_t kMcuWidth = kSampling == 3 ? 8 : 16;
  uint8_t* work = jpeg.workBuffer;
  int16_t* coefficients = reinterpret_cast<int16_t*>(work + 128);
  const JpegColourTables& t = colour.tables;
  const uint8_t* clamp = colour.clamp.data() + kClampBias;
  const uint32_t rows = jpeg.rowsPerMcuRow;

  for (uint32_t start = 0; start < jpeg.mcusPerRow; start += kChunk) {
    const uint32_t n = std::min<uint32_t>(kChunk, jpeg.mcusPerRow - start);
    for (uint32_t m = 0; m < n; ++m) {
      int16_t* mcu = coefficients + 64 * kBlocks * m;
      DecodeBlocks(mcu, kLuma, 0);
      DecodeBlocks(mcu + 64 * kLuma, 1, 1);
      DecodeBlocks(mcu + 64 * (kLuma + 1), 1, 2);
    }
    Idct8(work, coefficients, n * kBlocks);

    for (uint32_t row = 0; row < rows; ++row) {
      const uint32_t r = row & 7, half = row >> 3;
      Pack pack(jpeg.jpegRows[row], static_cast<int>(row & 1));
      uint32_t p = start * kMcuWidth;
      for (uint32_t m = 0; m < n; ++m, p += kMcuWidth) {
        const uint8_t* mcu = work + 64 * kBlocks * m;
        const uint8_t* cb = mcu + 64 * kLuma + 8 * (kSampling == 2 ? 4 * half + (r >> 1) : r);
        const uint8_t* cr = cb + 64;
        if constexpr (kSampling == 3) {
          const uint8_t* y = mcu + 8 * r;
          for (uint32_t x = 0; x < 8; x += 2) {
            Pixel<Pack, 0>(pack, clamp, p + x, y[x], t.crToR[cr[x]], t.cbToG[cb[x]] + t.crToG[cr[x]],
                           t.cbToB[cb[x]]);
            Pixel<Pack, 1>(pack, clamp, p + x + 1, y[x + 1], t.crToR[cr[x + 1]],
                           t.cbToG[cb[x + 1]] + t.crToG[cr[x + 1]], t.cbToB[cb[x + 1]]);
          }
        } else {
          const uint8_t* y = mcu + 64 * 2 * half + 8 * r;
          for (uint32_t c = 0; c < 8; ++c) {
            // Chroma column c covers pixels 2c and 2c + 1: block 0 for c < 4.
            const uint8_t* ys = c < 4 ? y + 2 * c : y + 64 + 2 * (c - 4);
            const int rAdd = t.crToR[cr[c]], gSub = t.cbToG[cb[c]] + t.crToG[cr[c]], bAdd = t.cbToB[cb[c]];
            Pixel<Pack, 0>(pack, clamp, p + 2 * c, ys[0], rAdd, gSub, bAdd);
            Pixel<Pack, 1>(pack, clamp, p + 2 * c + 1, ys[1], rAdd, gSub, bAdd);
          }
        }
      }
    }
  }
}

template <class Pack>
McuRowRoutine ForSampling(uint8_t sampling) {
  switch (sampling) {
    case 1: return ColourRow<Pack, 1>;
    case 2: return ColourRow<Pack, 2>;
    case 3: return ColourRow<Pack, 3>;
    default: return nullptr;
  }
}

}  // namespace

const JpegColourTables& JpegColours() {
  if (!colour.built) BuildTables();
  return colour.tables;
}

McuRowRoutine ColourRowRoutine(uint8_t sampling, uint16_t outputClass) {
  JpegColours();
  switch (outputClass) {
    case 3: return ForSampling<Pack332>(sampling);
    case 4:
      if (jpeg.hicolorDither)
        return jpeg.hicolor16 ? ForSampling<PackHicolorDither<true>>(sampling)
                              : ForSampling<PackHicolorDither<false>>(sampling);
      return jpeg.hicolor16 ? ForSampling<PackHicolor<true>>(sampling) : ForSampling<PackHicolor<false>>(sampling);
    case 5:
      return jpeg.byteOrderBgr ? ForSampling<PackTrue<true>>(sampling) : ForSampling<PackTrue<false>>(sampling);
    case 11: return jpeg.hqMap != nullptr ? ForSampling<PackHq>(sampling) : nullptr;
    default: return nullptr;
  }
}

}  // namespace viewer
