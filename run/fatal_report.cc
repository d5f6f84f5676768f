#include "run/fatal_report.h"

namespace {

struct Message {
  int code;
  std::string_view text;
};

constexpr Message kMessages[] = {
    {kDeviceFault, "Device fault"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

}  // namespace

std::string_view fatalMessage(int code) {
  for (const Message& message : kMessages) {
    if (message.code == code) return message.text;
  }
  return "Unprintable error";
}

std::string_view reportAddress(FailSite site) {
  // The segment is the tool's; the offset of a write is the byte offset of its word.
  switch (site) {
    case FailSite::kOpen:
      return "0001:0000";
    case FailSite::kWriteAtLeast1200:
      return "0001:0065";
    case FailSite::kWriteAtLeast2400:
      return "0001:0067";
    case FailSite::kWriteHighSpeedOnly:
      return "0001:0079";
    case FailSite::kClose:
      return "0001:00FF";
  }
  return "0000:0000";
}

void reportFatal(const FatalError& error, Console& console, File& file) {
  console.endLine();
  console.write(fatalMessage(error.code));
  console.write(" in ");
  console.write("module ");
  console.write("TOVIK   ");  // the module name, padded to eight characters
  console.write(" at address ");
  console.writeLine(reportAddress(error.site));
  file.close();
  if (console.isInteractive()) {
    console.endLine();
    console.waitForKey("Hit any key to return to system");
    console.endLine();
  }
}
