#include "support/decoder_test.h"

#include "viewer/decoders/format_chain.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/image_input.h"

namespace testing_support {

bool DecoderTest::Probe(const std::string& bytes) {
  WriteHostFile(dir / fileName_, bytes);
  viewer::InitFormatChain();
  registerDecoder_();
  if (!viewer::OpenImageFile("C:\\" + fileName_)) return false;
  viewer::imageInfo.outputMode = 5;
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

ChainPicture DecoderTest::DecodeFile(ChainOptions options) {
  options.registerDecoders = registerDecoder_;
  return DecodeThroughChain("C:\\" + fileName_, options);
}

}  // namespace testing_support
