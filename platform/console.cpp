/*
 * Every byte goes to the teletype unchanged, while the host side, stdout or the capture string,
 * gets a CR one byte late so that CR LF can shrink to LF. The held CR outlives the call, so a pair
 * split between two writes still collapses.
 */
#include "platform/console.h"

#include <cstdio>

#include "platform/video/text_screen.h"

namespace platform {
namespace {

// A CR waiting to see whether an LF follows (then only the LF goes out).
bool pendingCr = false;
std::string* captureSink = nullptr;
std::string* reportSink = nullptr;

void Put(char c) {
  if (captureSink)
    captureSink->push_back(c);
  else
    std::fputc(c, stdout);
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  for (char c : text) {
    video::Teletype(static_cast<uint8_t>(c));
    // "\r\r\n" thus comes out as one CR and one LF.
    if (pendingCr && c != '\n') Put('\r');
    pendingCr = c == '\r';
    if (!pendingCr) Put(c);
  }
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\r\n");
}

void CaptureConsole(std::string* sink) {
  // A CR held from earlier output must not leak into the new sink.
  pendingCr = false;
  captureSink = sink;
}

void HostMessage(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ReportToHost(std::string_view line) {
  if (reportSink) {
    reportSink->append(line);
    reportSink->push_back('\n');
    return;
  }
  HostMessage(line);
}

void CaptureHostReports(std::string* sink) { reportSink = sink; }

}  // namespace platform
