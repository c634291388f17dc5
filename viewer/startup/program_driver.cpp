// Start-up order matters: the options files are read before the command line,
// and the processor check runs after the options files. The decoders put
// themselves at the head of the format chain, so the one registered last is
// probed first (PNG first, JPEG last).
#include "viewer/startup/program_driver.h"

#include <algorithm>

#include "common/file_names.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "common/screen.h"
#include "common/sound.h"
#include "common/text.h"
#include "common/text_file.h"
#include "platform/dos/conventional_memory.h"
#include "platform/dos/drives.h"
#include "platform/dos/host_paths.h"
#include "platform/host.h"
#include "platform/program.h"
#include "platform/video/text_screen.h"
#include "viewer/decoders/decoder_registry.h"
#include "viewer/decoders/image_info.h"
#include "viewer/decoders/format_chain.h"
#include "viewer/display/graphics.h"
#include "viewer/display/image_view.h"
#include "viewer/display/show_image.h"
#include "viewer/display/text_cells.h"
#include "viewer/display/ui_mode.h"
#include "viewer/display/ui_prims.h"
#include "viewer/jpeg/jpeg_state.h"
#include "viewer/jpeg/jpeg_stream.h"
#include "viewer/output/display_palette.h"
#include "viewer/output/output_codes.h"
#include "viewer/output/output_pipeline.h"
#include "viewer/shell/run_swapped.h"
#include "viewer/startup/beeps.h"
#include "viewer/startup/command_line.h"
#include "viewer/startup/error_reports.h"
#include "viewer/startup/option_variables.h"
#include "viewer/startup/options_file.h"
#include "viewer/startup/run_state.h"
#include "viewer/startup/video_config.h"
#include "viewer/ui/directory_screen.h"
#include "viewer/ui/prompts.h"
#include "viewer/ui/view_input.h"
#include "viewer/ui/view_wait.h"

namespace viewer {
namespace {


void SelectModeNothing(uint16_t, bool) {}

bool TextWindowSet() { return run.textWindow.left != -1 || run.textWindow.top != -1; }

// A DOS name within DOS's limits as given and expanded; a host path left in
// host form is none (it could not be reached).
bool DosNameFits(std::string_view name) {
  return name.size() <= common::kMaxPath && !platform::dos::IsHostPath(name) &&
         platform::dos::DosPathFits(platform::dos::ExpandPath(name));
}

// The name ShowImage shows a file by, upper-cased and expanded; empty for a
// host path left in host form (it could not be reached) and for a name past
// DOS's limits, which is never cut into another name.
std::string ImagePath(const std::string& fileName) {
  if (!DosNameFits(fileName)) return {};
  return common::ExpandPath(common::UpperCase(fileName));
}

// A file of the batch that is not shown: exit code 5, and its name with the
// reason for the host (the screen stays as it is).
void BatchFileNotShown(const std::string& name) {
  run.exitCode = kExitImageNotShown;
  const std::string path = ImagePath(name);
  ReportFileNotShown("lyv", path.empty() ? name : path, path);
}

// Shows one image of the batch and waits for its keys.
void ShowBatchFile(const std::string& name) {
  if (run.ShowImage(name)) {
    AfterImageKeys();
  } else {
    BatchFileNotShown(name);
  }
}

// A list line that names an existing host file (lists made by ls or find)
// is that file, reached only through the drives: the contents of a file never
// widen what the program reaches, so one outside every drive is missed.
// Other lines beginning with "/" are skipped.
void ViewListHostLine(const std::string& line) {
  if (!platform::dos::IsExistingHostFile(line)) return;
  ViewArgument(platform::dos::ReachHostPath(line, platform::dos::Reach::kDrivesOnly).value_or(line));
}

void ReadListFile(const std::string& listName) {
  common::TextFile list;
  if (platform::dos::IsHostPath(listName) || list.Open(listName) != platform::dos::kOk) {
    run.exitCode = kExitError;
    SoundErrorBeep();
    return;
  }
  // Lines are read whole: one longer than any host path is no file.
  constexpr size_t kMaxListLine = 4095;
  std::string line;
  while (list.ReadLine(line, kMaxListLine + 1)) {
    if (line.empty() || line.compare(0, 4, "*SLD") == 0) continue;
    if (line[0] == '/') {
      if (line.size() <= kMaxListLine) ViewListHostLine(line);
    } else if (line.size() <= kMaxListLine) {
      ViewArgument(line);
    } else {
      ShowBatchFile(line);
    }
    if (run.stopRequested) break;
  }
  if (list.Error() != platform::dos::kOk) {
    run.exitCode = kExitError;
    SoundErrorBeep();
  }
  list.Close();
}

// A name the "go to new file" prompt gave: an existing DOS file.
bool PendingNameExists(const std::string& name) { return DosNameFits(name) && common::FileExists(name); }

// Every entry of the argument's directory whose host name the pattern
// matches; names are formed from the argument's own directory part.
void ViewHostPattern(std::string_view argument) {
  const size_t separator = argument.find_last_of("/\\");
  std::string directory(argument.substr(0, separator + 1));
  std::replace(directory.begin(), directory.end(), '/', '\\');
  std::vector<platform::dos::HostMatch> matches;
  (void)platform::dos::MatchHostNames(directory, argument.substr(separator + 1), matches);
  for (const platform::dos::HostMatch& match : matches) {
    if ((match.attributes & platform::dos::kAttrDirectory) != 0) continue;
    ShowBatchFile(directory + match.dosName);
    if (run.stopRequested) break;
  }
}

}  // namespace

void InitialiseModules() {
  common::InitCommon();  // screen values from the BIOS, timer set-up
  common::InitKeyboard();
  // The JPEG decoder core, then its front, which registers JPEG in the chain.
  InitFormatChain();
  RegisterJpegDecoder();
  // The XMS and EMS access layers of the image store: served by the platform.
  ReadOptionFiles();
  // Interface text drawing.
  InitGraphics();
  RegisterOtherDecoders();
  InitUserInterface();
  // The DOS shell's swapper becomes shellEntry here.
  run.shellEntry = RunSwapped;
  RunViewer();
}

void RunViewer() {
  PrescanHelpAndClear();

  run.exitCode = 0;
  run.stopRequested = false;
  run.defaultModeIndex = -1;
  run.currentModeIndex = 0;
  run.activeBiosMode = kTextBiosMode;
  run.ShowImage = ShowImage;
  run.EnterUiMode = EnterUiMode;
  run.SelectMode = SelectModeNothing;

  if (platform::dos::LargestFreeBytes() < kInputBufferBytes) FatalError(5);
  run.inputBuffer = static_cast<uint8_t*>(platform::dos::AllocateBytes(kInputBufferBytes));
  if (!run.inputBuffer) FatalError(5);
  JpegInit(run.inputBuffer, kInputBufferBytes);
  if (!OutputInit(run.inputBuffer)) FatalError(100);
  jpeg.hicolorDither = options.HICOLOR_DITHER;
  output.hicolorDither = options.HICOLOR_DITHER;

  ReadOptionSources();

  ReadVideoConfiguration();
  // The pointer over images follows the interface set the options choose.
  SelectUiPrims(options.INTERFACE_256_COLORS);
  jpeg.byteOrderBgr = videoConfiguration.byteOrderBgr;
  output.byteOrderBgr = videoConfiguration.byteOrderBgr;
  graphicsHooks.loadPalette = LoadDisplayPalette;
  graphicsHooks.fitImage = SetScaling;
  if (run.defaultModeIndex > videoConfiguration.lastModeIndex) {
    run.defaultModeIndex = 0;
    run.currentModeIndex = 0;
  }
  if (run.defaultModeIndex < 0) InitialMode();

  if (TextWindowSet()) CaptureTextScreen();

  if (options.USE_MOUSE && !common::MousePresent()) {
    options.USE_MOUSE = false;
    options.PAN_MOUSE = false;
    options.FOLLOW_MOUSE = false;
  }

  if (run.batchMode) {
    // Names typed at the "go to new file" prompt are completed in it.
    // Whole: a current directory past DOS's limits (no letter was free for
    // it) makes the typed names missing, not names of another folder.
    currentDir = platform::dos::ExpandPath(run.startDirectory);
    if (currentDir.back() != '\\') currentDir += '\\';
    RunBatch();
  } else {
    RunDirectoryScreen(run.startDirectory);
  }

  if (!(run.activeBiosMode == kTextBiosMode) && !run.keepImage) LeaveGraphicsMode();
  if (run.keepImage) KeepScreen();
  if (run.exitCode != 0) platform::Halt(run.exitCode);
}

bool ShowImage(const std::string& fileName) {
  run.currentModeIndex = static_cast<uint16_t>(std::max<int16_t>(run.defaultModeIndex, 0));
  const std::string fullName = ImagePath(fileName);
  if (!fullName.empty() && ShowImageFile(fullName)) return true;
  SoundErrorBeep();
  return false;
}

void RunBatch() {
  if (run.exitAfterFirst) run.stopRequested = true;
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    const std::string argument = platform::ParamStr(i);
    if (argument.empty()) continue;
    if (argument[0] != '/' || platform::dos::IsHostPath(argument)) {
      ViewArgument(argument);
    } else if (argument.size() >= 2 && argument[1] == '@') {
      ReadListFile(argument.substr(2));
    } else {
      continue;  // options were read before; they end nothing (/K before its file)
    }
    if (run.stopRequested) break;
  }
}

void ViewArgument(std::string_view argument) {
  // A host path in host form and a name past DOS's limits are single names
  // that are missed, whatever they hold.
  const bool enumerable = argument.find_first_of("*?") != std::string_view::npos && DosNameFits(argument);
  if (enumerable && argument.find('/') != std::string_view::npos) {
    // A pattern given as a host path follows the host's glob.
    ViewHostPattern(argument);
  } else if (enumerable) {
    // Names are formed from the argument's own directory part; '/' counts as
    // a separator there, as it does for the file services.
    std::string pattern(argument);
    std::replace(pattern.begin(), pattern.end(), '/', '\\');
    const std::string directory = common::DirectoryOf(pattern);
    // The stop flag is tested after each file, so /K and /! show the first
    // match of a wildcard as they show a plain name.
    common::EnumerateFiles(pattern, false, [&](const std::string&, const platform::dos::SearchRecord& entry) {
      if ((entry.attributes & platform::dos::kAttrDirectory) == 0) ShowBatchFile(directory + entry.name);
      return !run.stopRequested;
    });
  } else {
    ShowBatchFile(std::string(argument));
  }
  common::IoResult();
}

void AfterImageKeys() {
  common::FlushKeys();
  std::string pendingName;
  bool next = false;
  for (;;) {
    if (!pendingName.empty()) {
      if (!run.ShowImage(pendingName)) {
        BatchFileNotShown(pendingName);
        return;
      }
      pendingName.clear();
      next = false;
    }
    while (!next && !run.stopRequested) {
      // The pan and the slideshow name their deadlines before a wait sleeps.
      const uint16_t key = WaitViewInput(ViewWait::kPanning);
      if (run.stopRequested) break;
      if (key >= common::kExtendedKey) {
        ViewKey(key);
      } else if (key == 13 || key == ' ' || key == 'N') {
        next = true;
      } else if (key == 27) {
        run.stopRequested = true;
      } else if (key == 'F') {
        std::string name;
        if (AskFileName(name)) {
          if (PendingNameExists(name)) {
            pendingName = name;
            next = true;
          } else {
            SoundErrorBeep();
          }
        }
      } else if (key != 0) {
        ViewKey(key);
      }
    }
    if (run.stopRequested || pendingName.empty()) break;
  }
  FreeWindowRow();
}

void CaptureTextScreen() {
  if (!run.batchMode) CommandError("Files must be specified when using /X/Y options.", "");
  const platform::video::TextCells saved = platform::video::TextScreenCells();
  options.FIT_TO_SCREEN = true;
  options.AUTO_MODE = false;
  options.IMAGE_DESCRIPTION = 0;
  const int16_t mode = videoConfiguration.textWindowMode;
  run.defaultModeIndex = mode;
  run.currentModeIndex = static_cast<uint16_t>(mode);
  SaveTextColours();
  // The mode is really set now; from then on images are drawn in it.
  const VideoMode& textWindowMode = videoConfiguration.videoModeTable[static_cast<size_t>(mode)];
  const bool sixteenColours = textWindowMode.colourClass == kClass16;
  imageInfo.outputMode = sixteenColours ? kOutput16Colour : kOutput256;
  graphics.cellHeight = 0;
  SelectMode(run.currentModeIndex, true);
  MapTextColours(sixteenColours ? 16 : 256);
  LoadRomFont();
  graphics.cellHeight = static_cast<uint16_t>(textWindowMode.height / 25);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      DrawTextCell(static_cast<uint16_t>(8 * column), static_cast<uint16_t>(row * graphics.cellHeight),
                   saved[static_cast<size_t>(row * 80 + column)]);
}

}  // namespace viewer
