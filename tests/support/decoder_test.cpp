/*
 * Writes a test's bytes to its file on drive C and sends them through a chain holding the
 * fixture's own decoder. Probe stops after recognition and leaves the findings in the global
 * imageInfo, which DirectoryText then formats. The decoding calls hand over to DecodeThroughChain.
 */
#include "support/decoder_test.h"

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/startup/run_state.h"

namespace testing_support {

bool DecoderTest::Probe(const std::string& bytes, uint8_t mode) {
  WriteHostFile(dir / fileName_, bytes);
  static std::vector<uint8_t> buffer(viewer::kInputBufferBytes);
  viewer::OutputInit(buffer.data());
  viewer::InitFormatChain();
  registerDecoder_();
  // Cleared so that nothing from an earlier probe shows up in this one's result.
  viewer::imageInfo = viewer::ImageInfo{};
  if (!viewer::OpenImageFile("C:\\" + fileName_)) return false;
  viewer::imageInfo.outputMode = mode;
  const bool recognised = viewer::formatChain();
  viewer::CloseImageFile();
  return recognised;
}

std::string DecoderTest::DirectoryText() const {
  return viewer::FormatInformationText(viewer::FileInformationFromImage());
}

ChainPicture DecoderTest::Decode(const std::string& bytes, const ChainOptions& options) {
  WriteHostFile(dir / fileName_, bytes);
  return DecodeFile(options);
}

ChainPicture DecoderTest::DecodeFile(const std::string& name, ChainOptions options) {
  // Replaces any registration the caller put in the options.
  options.registerDecoders = registerDecoder_;
  return DecodeThroughChain("C:\\" + name, options);
}

}  // namespace testing_support
