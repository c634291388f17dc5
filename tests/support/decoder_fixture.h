// The fixture of tests that drive the viewer's decoder routines directly:
// the virtual PC over a private folder (drive C:), the decoders' input
// buffer, and the decoders started on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/test_support.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/decoders/image_input.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/output_pipeline.h"

namespace testing_support {

class DecoderFixture : public ::testing::Test {
 protected:
  TempDir dir;
  VirtualPc pc{"C=" + dir.path()};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(viewer::kInputBufferBytes);

  // The JPEG decoder's state fresh, bound to the whole buffer.
  void StartJpegDecoder() {
    viewer::jpeg = viewer::JpegState{};
    viewer::JpegInit(buffer.data(), viewer::kInputBufferBytes);
  }
  // The output stage on the buffer and every decoder on the chain.
  void StartAllDecoders() {
    viewer::OutputInit(buffer.data());
    StartJpegDecoder();
    viewer::RegisterDecoders();
  }
};

}  // namespace testing_support
