#include "run/fatal_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tool/testing_fakes.h"

namespace {

using ::testing::ElementsAre;

TEST(FatalMessage, NamesEveryCodeOfTheTable) {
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
      {-1, "Unprintable error"},
  };
  for (const auto& c : cases) EXPECT_EQ(fatalMessage(c.code), c.text) << c.code;
}

const FailSite kSites[] = {FailSite::kOpen, FailSite::kWriteAtLeast1200,
                           FailSite::kWriteAtLeast2400, FailSite::kWriteHighSpeedOnly,
                           FailSite::kClose};

TEST(ReportAddress, IsTwoHexGroupsAndDiffersForEachSite) {
  const std::regex form("[0-9A-F]{4}:[0-9A-F]{4}");
  std::set<std::string_view> seen;
  for (FailSite site : kSites) {
    const std::string_view address = reportAddress(site);
    EXPECT_TRUE(std::regex_match(address.begin(), address.end(), form)) << address;
    seen.insert(address);
  }
  EXPECT_EQ(seen.size(), std::size(kSites));
}

// The report line of `error`, as reportFatal writes it to a console that is not interactive.
std::string reportLine(const FatalError& error) {
  Log log;
  RecordingConsole console(log);
  RecordingFile file(log);
  reportFatal(error, console, file);
  return log.size() == 3 ? log[1] : "";
}

TEST(ReportFatal, PadsTheModuleNameToEightCharacters) {
  EXPECT_EQ(reportLine({kPathFileAccessError, FailSite::kOpen}),
            "line Path/File access error in module TOVIK    at address 0001:0000");
  EXPECT_EQ(reportLine({99, FailSite::kWriteAtLeast2400}),
            "line Unprintable error in module TOVIK    at address 0001:0067");
}

TEST(ReportFatal, ReleasesTheFileThenWaitsOnlyAtAnInteractiveConsole) {
  const FatalError error{kDiskFull, FailSite::kWriteHighSpeedOnly};
  const std::string report = "line Disk full in module TOVIK    at address 0001:0079";
  {
    Log log;
    RecordingConsole console(log, /*interactive=*/false);
    RecordingFile file(log);
    reportFatal(error, console, file);
    EXPECT_THAT(log, ElementsAre("line ", report, "close"));
  }
  {
    Log log;
    RecordingConsole console(log, /*interactive=*/true);
    RecordingFile file(log);
    reportFatal(error, console, file);
    EXPECT_THAT(log, ElementsAre("line ", report, "close", "line ",
                                 "text Hit any key to return to system", "wait for key", "line "));
  }
}

}  // namespace
