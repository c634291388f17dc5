// Hand-made JPEG streams for the decoder's tests: segments byte by byte, and a
// small entropy coder (canonical codes, magnitude values, stuffing, padding,
// restart markers) independent of the decoder.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace jpeg_test {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

inline std::string Word(int value) { return Bytes({(value >> 8) & 255, value & 255}); }

// A marker segment: FF, code, length (counting itself), payload.
inline std::string Segment(int code, const std::string& payload) {
  return Bytes({0xFF, code}) + Word(static_cast<int>(payload.size()) + 2) + payload;
}

inline std::string Soi() { return Bytes({0xFF, 0xD8}); }
inline std::string Eoi() { return Bytes({0xFF, 0xD9}); }

struct FrameComponent {
  int id, sampling, quantTable;
};

inline std::string Sof(int code, int width, int height, const std::vector<FrameComponent>& components,
                       int precision = 8) {
  std::string payload = Bytes({precision}) + Word(height) + Word(width) +
                        Bytes({static_cast<int>(components.size())});
  for (const auto& c : components) payload += Bytes({c.id, c.sampling, c.quantTable});
  return Segment(code, payload);
}

inline std::vector<FrameComponent> Grey() { return {{1, 0x11, 0}}; }
inline std::vector<FrameComponent> Colour(int lumaSampling) {
  return {{1, lumaSampling, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
}

struct HuffmanDef {
  std::array<int, 16> counts{};  // codes of length 1..16
  std::vector<int> symbols;
};

inline std::string DhtTable(int tableClass, int number, const HuffmanDef& def) {
  std::string payload = Bytes({tableClass << 4 | number});
  for (int c : def.counts) payload.push_back(static_cast<char>(c));
  for (int s : def.symbols) payload.push_back(static_cast<char>(s));
  return payload;
}
inline std::string Dht(int tableClass, int number, const HuffmanDef& def) {
  return Segment(0xC4, DhtTable(tableClass, number, def));
}

// 64 entries in zigzag order, 8-bit.
inline std::string Dqt(int number, const std::array<int, 64>& values) {
  std::string payload = Bytes({number});
  for (int v : values) payload.push_back(static_cast<char>(v));
  return Segment(0xDB, payload);
}
inline std::array<int, 64> Flat(int value) {
  std::array<int, 64> table{};
  table.fill(value);
  return table;
}

inline std::string Dri(int interval) { return Segment(0xDD, Word(interval)); }

// Scan components as {id, DC table << 4 | AC table}.
inline std::string Sos(const std::vector<std::pair<int, int>>& components) {
  std::string payload = Bytes({static_cast<int>(components.size())});
  for (const auto& [id, tables] : components) payload += Bytes({id, tables});
  return Segment(0xDA, payload + Bytes({0, 63, 0}));
}

// Canonical codes: symbol -> (code, length).
inline std::map<int, std::pair<uint32_t, int>> Codes(const HuffmanDef& def) {
  std::map<int, std::pair<uint32_t, int>> codes;
  uint32_t code = 0;
  size_t index = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < def.counts[length - 1]; ++i) codes[def.symbols[index++]] = {code++, length};
    code <<= 1;
  }
  return codes;
}

// Small tables that cover the categories the tests need: DC 0..11 with the
// lengths of the usual luminance table, AC with EOB, ZRL and runs 0..15 of
// sizes 1..4.
inline HuffmanDef DcDef() {
  return {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
}
inline HuffmanDef AcDef() {
  HuffmanDef def;
  def.symbols = {0x00, 0xF0};
  for (int run = 0; run < 16; ++run)
    for (int size = 1; size <= 4; ++size) def.symbols.push_back(run << 4 | size);
  // EOB and ZRL in 2 bits, the 64 others in 8.
  def.counts = {0, 2, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0};
  return def;
}

class BitWriter {
 public:
  void Put(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) PutBit((code >> i) & 1);
  }
  // The magnitude category of v and its bits.
  static int Category(int v) {
    int magnitude = v < 0 ? -v : v, s = 0;
    while (magnitude) magnitude >>= 1, ++s;
    return s;
  }
  void PutValue(int v, int s) {
    if (s == 0) return;
    Put(static_cast<uint32_t>(v < 0 ? v + (1 << s) - 1 : v), s);
  }
  void PutSymbol(const HuffmanDef& def, int symbol) {
    auto codes = Codes(def);
    auto [code, length] = codes.at(symbol);
    Put(code, length);
  }
  // Fills the last byte with 1 bits.
  void Pad() {
    while (bitCount_ != 0) PutBit(1);
  }
  void Marker(int code) {
    Pad();
    out_ += Bytes({0xFF, code});
  }
  const std::string& data() {
    Pad();
    return out_;
  }

 private:
  void PutBit(int bit) {
    current_ = static_cast<uint8_t>(current_ << 1 | bit);
    if (++bitCount_ == 8) {
      out_.push_back(static_cast<char>(current_));
      if (current_ == 0xFF) out_.push_back('\0');
      current_ = 0;
      bitCount_ = 0;
    }
  }
  std::string out_;
  uint8_t current_ = 0;
  int bitCount_ = 0;
};

// One block: a DC difference and (run, value) pairs, then EOB unless the
// last coefficient was reached.
struct Block {
  int dcDifference = 0;
  std::vector<std::pair<int, int>> ac;
  bool endOfBlock = true;
};

inline void EncodeBlock(BitWriter& w, const HuffmanDef& dc, const HuffmanDef& ac, const Block& block) {
  const int s = BitWriter::Category(block.dcDifference);
  w.PutSymbol(dc, s);
  w.PutValue(block.dcDifference, s);
  for (auto [run, value] : block.ac) {
    while (run > 15) {
      w.PutSymbol(ac, 0xF0);
      run -= 16;
    }
    const int size = BitWriter::Category(value);
    w.PutSymbol(ac, run << 4 | size);
    w.PutValue(value, size);
  }
  if (block.endOfBlock) w.PutSymbol(ac, 0x00);
}

}  // namespace jpeg_test
