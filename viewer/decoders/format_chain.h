// The format chain: every decoder other than the fast JPEG path recognises
// files through it. The newest registered handler is probed first; NoFormat
// ends every chain.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/decoders/image_info.h"

namespace viewer {

using FormatHandler = bool (*)();
using BeginDecodeProc = bool (*)();
using RowLoopProc = void (*)();
using RunDecodeProc = void (*)();

// The defaults refuse or do nothing, so no step is ever called dangling.
bool NoBeginDecode();
void NoRowLoop();
void NoRunDecode();

struct DecodeSteps {
  BeginDecodeProc beginDecode = NoBeginDecode;  // set by a probe as its first action
  RowLoopProc rowLoop = NoRowLoop;              // set by the begin routine
  RunDecodeProc runDecode = NoRunDecode;        // set by BeginOutput (RunRows)
};
extern DecodeSteps decodeSteps;

extern FormatHandler formatChain;
bool NoFormat();
// Resets the chain to NoFormat and the steps to their defaults (start-up,
// and tests).
void InitFormatChain();
// Puts a handler at the head; returns the handler that was there before (the
// caller keeps it as its previousHandler).
FormatHandler RegisterFormat(FormatHandler handler);

// Runs the chain over the open imageFile with the JPEG handler passing every
// file on: true when another format claims it. A JPEG stream found behind
// leading data is often a thumbnail inside such a file (a PNG's eXIf chunk,
// a GIF comment), and the file's own format comes first.
bool OtherFormatClaims();
// True while OtherFormatClaims runs; the JPEG handler then refuses.
bool ChainSkipsJpeg();

// False above 256 colours; else true when every used entry has
// max(r, g, b) - min(r, g, b) <= 7.
bool GreyPaletteTest();

// The palette of a grey image of levels grey levels (2 to 256): entry i is
// the grey i * (255 / (levels - 1)).
void FillGreyPalette(uint32_t levels = 256);

// The file information of a directory entry, filled from imageInfo after a
// successful probe.
struct FileInformation {
  uint8_t format = 0;
  uint16_t width = 0, height = 0;
  uint8_t colours = 0;
  uint8_t detail = 0;
};
FileInformation FileInformationFromImage();
// The format text of the directory ("256c iGIF", "color JPG"), glyph 02h not
// included; empty for an unknown format byte.
std::string FormatInformationText(const FileInformation& information);
// The whole text: the format text, the width in 5 characters, the glyph 02h,
// the height in 4 characters.
std::string FileInformationText(const FileInformation& information);

}  // namespace viewer
