/*
 * Pins what a failed run shows: the text for each code, the form of the address, and the order of
 * the steps around the report. The recording console and file write into one shared log, so
 * comparing that single list checks the order of calls across both objects. The first two tests
 * need no fakes and compare returned text only.
 */
#include "run/fatal_report.h"

#include <gtest/gtest.h>

#include "tests/support/testing_fakes.h"

namespace {

// The codes are bare numbers cast to FileFailure, so a renumbered enumerator fails here even when
// its text still belongs to its name. The last four rows have no entry in the message table and
// must reach the fallback.
TEST(FatalMessage, GivesEachFailureItsTextAndAnyOtherCodeUnprintableError) {
  const struct {
    int code;
    std::string_view text;
  } cases[] = {
      {25, "Device fault"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {73, "Advanced feature unavailable"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, "Unprintable error"},
      {53, "Unprintable error"},
      {99, "Unprintable error"},
      {255, "Unprintable error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fatalMessage(static_cast<FileFailure>(c.code)), c.text) << c.code;
  }
}

// The digits are filled from the right: 101 is 6 * 16 + 5, so 5 goes last, 6 before it, and zeros
// fill the rest. 0xA1B2 has four different digits, which would show a swapped order, a lost digit
// or lower case.
TEST(ReportAddress, IsTheToolsSegmentAndTheSiteAsFourHexDigits) {
  const struct {
    FailSite site;
    std::string_view address;
  } cases[] = {
      {kOpenSite, "0001:0000"}, {101, "0001:0065"},        {103, "0001:0067"},
      {121, "0001:0079"},       {kCloseSite, "0001:00FF"}, {0xA1B2, "0001:A1B2"},
  };
  for (const auto& c : cases) EXPECT_EQ(reportAddress(c.site).view(), c.address) << c.site;
}

// The report line whole (the module name padded to eight characters), the lock let go before
// it, the file closed after it, and the key wait only at an interactive console.
TEST(ReportFatal, LetsGoOfTheLockFirstClosesAfterTheLineAndWaitsOnlyAtAnInteractiveConsole) {
  // What the key wait adds to the log. The prompt is expected as text and not as a line, because
  // no line end follows it until the key has come.
  const std::vector<std::string> keyWait = {"line ", "text Hit any key to return to system",
                                            "wait for key", "line "};
  const struct {
    FatalError error;
    bool interactive;
    std::string line;
  } cases[] = {
      {{kDiskFull, 121}, false, "line Disk full in module TOVIK    at address 0001:0079"},
      {{kDiskFull, 121}, true, "line Disk full in module TOVIK    at address 0001:0079"},
      {{kPathFileAccessError, kOpenSite},
       false,
       "line Path/File access error in module TOVIK    at address 0001:0000"},
      {{static_cast<FileFailure>(99), 103},
       true,
       "line Unprintable error in module TOVIK    at address 0001:0067"},
  };
  // Each case has its own log and fakes, so no entry carries over from the case before.
  for (const auto& c : cases) {
    Log log;
    RecordingConsole console(log, c.interactive);
    RecordingFile file(log);
    reportFatal(c.error, console, file);
    // The empty line comes from the endLine() that reportFatal() calls before its report. The
    // close stands ahead of the key wait, so the file is not held open while a user is slow to
    // press a key.
    std::vector<std::string> expected = {"release", "line ", c.line, "close"};
    if (c.interactive) expected.insert(expected.end(), keyWait.begin(), keyWait.end());
    EXPECT_EQ(log, expected) << c.line;
  }
}

// The switch to standard error must come before any text, and the finish after the last line. A
// null error leaves the second line out, and an empty reason also drops the colon before it.
TEST(ReportLostOutput, SaysOnStandardErrorWhyTheScreenFailedThenAnyReport) {
  const FatalError error{kDiskFull, 121};
  const struct {
    std::string failure;
    const FatalError* error;
    std::vector<std::string> log;
  } cases[] = {
      {"No space left on device",
       &error,
       {"standard error", "line tovik: cannot write to standard output: No space left on device",
        "line tovik: Disk full in module TOVIK    at address 0001:0079", "finish"}},
      {"Broken pipe",
       nullptr,
       {"standard error", "line tovik: cannot write to standard output: Broken pipe", "finish"}},
      // A host whose errors have no words of their own.
      {"", nullptr, {"standard error", "line tovik: cannot write to standard output", "finish"}},
  };
  for (const auto& c : cases) {
    Log log;
    RecordingConsole console(log);
    // Sets the reason that reportLostOutput() later reads through outputFailure().
    console.failOutput(c.failure);
    reportLostOutput(console, "tovik: ", c.error);
    EXPECT_EQ(log, c.log) << c.failure;
  }
}

}  // namespace
