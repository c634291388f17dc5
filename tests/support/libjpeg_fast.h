// libjpeg-turbo as the reference for the viewer's JPEG decoder, set up the
// way that decoder works: the fast integer transform, chroma replicated (no
// fancy upsampling), no block smoothing. Shared by the tests and lyvbench.
#pragma once

#include <cstdio>

#include <jpeglib.h>

namespace testing_support {

// Creates the decompressor on an open file and starts it in colour space
// `space`, scaled by 1 / scaleDenominator.
inline void StartFastLibjpegDecode(jpeg_decompress_struct& info, jpeg_error_mgr& error, FILE* file,
                                   J_COLOR_SPACE space, int scaleDenominator) {
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.do_block_smoothing = FALSE;
  info.out_color_space = space;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(scaleDenominator);
  jpeg_start_decompress(&info);
}

}  // namespace testing_support
