#include "run/fatal_report.h"

namespace {

struct Message {
  FileFailure code;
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

std::string_view fatalMessage(FileFailure code) {
  for (const Message& message : kMessages) {
    if (message.code == code) return message.text;
  }
  return "Unprintable error";
}

ReportAddress reportAddress(FailSite site) {
  ReportAddress address = {{'0', '0', '0', '1', ':'}};
  for (char* digit = address.text + 8; digit > address.text + 4; --digit, site >>= 4) {
    *digit = "0123456789ABCDEF"[site & 0xF];
  }
  return address;
}

namespace {

// Writes the report line of `error`: its message, the module and the address, then a line end.
void writeReportLine(const FatalError& error, Console& console) {
  console.write(fatalMessage(error.code));
  // " in ", "module ", the module name padded to eight characters, and " at address ".
  console.write(" in module TOVIK    at address ");
  console.writeLine(reportAddress(error.site).view());
}

}  // namespace

void reportFatal(const FatalError& error, Console& console, File& file) {
  // The lock goes before the first byte, so that a report stalled on its output keeps no other
  // run out. A signal or a Ctrl-C that came inside the words waits for the report's line, so that
  // a floor left half written by a failing disk is always told; it ends the run at the close.
  file.releaseWords();
  console.endLine();
  writeReportLine(error, console);
  file.close();
  if (console.isInteractive()) {
    console.endLine();
    console.waitForKey("Hit any key to return to system");
    console.endLine();
  }
}

void reportLostOutput(Console& console, std::string_view prefix, const FatalError* error) {
  const std::string_view reason = console.outputFailure();
  console.useStandardError();
  console.write(prefix);
  console.write("cannot write to standard output");
  if (!reason.empty()) {
    console.write(": ");
    console.write(reason);
  }
  console.endLine();
  if (error != nullptr) {
    console.write(prefix);
    writeReportLine(*error, console);
  }
  console.finish();
}
