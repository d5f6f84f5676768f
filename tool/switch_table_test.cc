#include "tool/switch_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string tail;
  std::optional<SpeedFloor> floor;
};

const Case kCases[] = {
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"/3", SpeedFloor::k300Baud},
    {"/12", SpeedFloor::k1200Baud},
    {"/24", SpeedFloor::k2400Baud},
    {"/HS", SpeedFloor::kHighSpeedOnly},
    {"/hs", SpeedFloor::kHighSpeedOnly},
    {"/hS", SpeedFloor::kHighSpeedOnly},
    {"   /12", SpeedFloor::k1200Baud},
    {"/3 ", std::nullopt},
    {"/24 ", std::nullopt},
    {"ABC/24", SpeedFloor::k2400Baud},
    {"/12 /3", SpeedFloor::k300Baud},
    {"X/3", std::nullopt},
    {"x/3", std::nullopt},
    {"/312", std::nullopt},
    {"\t/12", SpeedFloor::k1200Baud},  // the tab is not among the last three
    {"\t/3", std::nullopt},            // a tab is no blank: not skipped in front ...
    {"x\t/3", std::nullopt},           // ... nor dropped from the three kept
    {" \t/3", std::nullopt},           // ... nor skipped after a blank
    {"/HS\rmore text", SpeedFloor::kHighSpeedOnly},
    {std::string("/24\0/12", 7), SpeedFloor::k2400Baud},
    {"/3\r", SpeedFloor::k300Baud},
    {"\r/3", std::nullopt},
    {"/96", std::nullopt},
    {"/", std::nullopt},
    {"3", std::nullopt},
    {"HS", std::nullopt},
    {"/H", std::nullopt},
    {"\\HS", std::nullopt},
    {"/3\t", std::nullopt},
};

TEST(RecognizeSwitch, FindsTheFloorFromTheLastThreeCharacters) {
  for (const Case& c : kCases) {
    EXPECT_EQ(recognizeSwitch(c.tail), c.floor) << "tail \"" << c.tail << "\"";
  }
}

}  // namespace
