#include "tool/body.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/testing_fakes.h"
#include "tool/fatal_error.h"

namespace {

using ::testing::ElementsAreArray;

const Log kBanner = {
    "colour 15",
    "line Tovik  - a TriBBS utility",
    "colour 11",
    "line Sets the slowest caller speed this node accepts",
};

Log withBanner(const Log& rest) {
  Log log = kBanner;
  log.insert(log.end(), rest.begin(), rest.end());
  return log;
}

const Log kListOfSwitches = withBanner({
    "open node.dat",
    "line ",
    "colour 12",
    "line Valid switches are:",
    "line ",
    "colour 14",
    "line      /3",
    "line      /12",
    "line      /24",
    "line      /HS",
    "close",
    "line ",
});

// The log of a run over `tail`; `floorSet` is what the body answered.
Log runWith(std::string_view tail, bool* floorSet = nullptr) {
  Log log;
  RecordingConsole console(log);
  RecordingFile file(log);
  const bool answer = runBody(tail, console, file);
  if (floorSet) *floorSet = answer;
  return log;
}

TEST(Body, ConfirmsEachFloorAfterAllThreeWords) {
  const struct {
    std::string_view tail;
    const char* word101;
    const char* word103;
    const char* word121;
    const char* confirmation;
  } cases[] = {
      {"/3", "00 00", "00 00", "00 00", "300 baud minimum"},
      {"/12", "01 00", "00 00", "00 00", "1200 baud minimum"},
      {" /24", "01 00", "01 00", "00 00", "2400 baud minimum"},
      {"/hs", "01 00", "01 00", "01 00", "High Speed only"},
  };
  for (const auto& c : cases) {
    bool floorSet = false;
    EXPECT_THAT(runWith(c.tail, &floorSet), ElementsAreArray(withBanner({
                                                "open node.dat",
                                                "line ",
                                                "colour 12",
                                                "guard 101 22",
                                                std::string("write 101 ") + c.word101,
                                                std::string("write 103 ") + c.word103,
                                                std::string("write 121 ") + c.word121,
                                                "words written",
                                                "commit",
                                                "release",
                                                std::string("line ") + c.confirmation,
                                                "close",
                                                "line ",
                                            })))
        << c.tail;
    EXPECT_TRUE(floorSet) << c.tail;
  }
}

TEST(Body, ListsTheSwitchesAndStillOpensTheFileWithoutASwitch) {
  for (std::string_view tail : {"", "/96", "/3 ", "X/3"}) {
    bool floorSet = true;
    EXPECT_THAT(runWith(tail, &floorSet), ElementsAreArray(kListOfSwitches)) << tail;
    EXPECT_FALSE(floorSet) << tail;
  }
}

// Runs "/24" with call `failingCall` of the file failing; returns the log and the error.
std::pair<Log, FatalError> runFailing(int failingCall, FileFailure failure) {
  const Ending ending = runInAChild([&](Log& log) {
    RecordingConsole console(log);
    RecordingFile file(log, failingCall, failure);
    runBody("/24", console, file);
  });
  if (!ending.error) ADD_FAILURE() << "no FatalError for failing call " << failingCall;
  return {ending.log, ending.error.value_or(FatalError{kFileOk, 0})};
}

TEST(Body, StopsAtTheFailingFileOperation) {
  const struct {
    int failingCall;
    FailSite site;
    Log log;
  } cases[] = {
      {0, kOpenSite, withBanner({"open node.dat FAILS"})},
      // Another run's lock, held too long, stops the first word: nothing is written.
      {1, 101, withBanner({"open node.dat", "line ", "colour 12", "guard 101 22 FAILS"})},
      {2, 101,
       withBanner(
           {"open node.dat", "line ", "colour 12", "guard 101 22", "write 101 01 00 FAILS"})},
      {3, 103,
       withBanner({"open node.dat", "line ", "colour 12", "guard 101 22", "write 101 01 00",
                   "write 103 01 00 FAILS"})},
      {4, 121,
       withBanner({"open node.dat", "line ", "colour 12", "guard 101 22", "write 101 01 00",
                   "write 103 01 00", "write 121 00 00 FAILS"})},
      // The words reach the medium before the confirmation, or the last word has failed.
      {5, 121,
       withBanner({"open node.dat", "line ", "colour 12", "guard 101 22", "write 101 01 00",
                   "write 103 01 00", "write 121 00 00", "words written", "commit FAILS"})},
      {6, kCloseSite,
       withBanner({"open node.dat", "line ", "colour 12", "guard 101 22", "write 101 01 00",
                   "write 103 01 00", "write 121 00 00", "words written", "commit", "release",
                   "line 2400 baud minimum", "close FAILS"})},
  };
  for (const auto& c : cases) {
    const auto [log, error] = runFailing(c.failingCall, kDiskFull);
    EXPECT_THAT(log, ElementsAreArray(c.log)) << "failing call " << c.failingCall;
    EXPECT_EQ(error.code, kDiskFull);
    EXPECT_EQ(error.site, c.site) << "failing call " << c.failingCall;
  }
}

TEST(Body, PassesTheFailureCodeThroughUnchanged) {
  for (FileFailure failure : {kPathNotFound, kPathFileAccessError, kPermissionDenied}) {
    EXPECT_EQ(runFailing(0, failure).second.code, failure);
  }
}

}  // namespace
