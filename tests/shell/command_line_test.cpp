#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/huge_pages.h"

namespace shell {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the entry point on arguments that never reach the desktop.
Outcome RunMain(std::vector<std::string> args) {
  args.insert(args.begin(), "sceneporter");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = Main(int(argv.size()), argv.data(), [] {
    ADD_FAILURE() << "no player is made for this command line";
    return std::unique_ptr<player::PlayerPort>();
  });
  std::string out = testing::internal::GetCapturedStdout();
  return {status, out, testing::internal::GetCapturedStderr()};
}

TEST(CommandLineTest, HelpAndVersionGoToStandardOutput) {
  const Outcome help = RunMain({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* option :
       {"--scene FILE", "--hide", "--show", "--close", "--snapshot OUT.png", "--size WxH",
        "--at SECONDS", "--period MS", "--fit", "--help", "--version"}) {
    EXPECT_THAT(help.out, ::testing::HasSubstr(option));
  }
  const Outcome version = RunMain({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, ::testing::MatchesRegex("sceneporter [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST(CommandLineTest, WhatIsNotUnderstoodIsNamedWithStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"--bogus"}, "'--bogus'"},     {{"-x", "--scene", "a"}, "'-x'"},
      {{"--scene"}, "--scene wants"}, {{"--scene", "a.scene", "extra"}, "'extra'"},
      {{"--close", "now"}, "'now'"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunMain(c.args);
    EXPECT_EQ(outcome.status, 2) << c.args[0];
    EXPECT_EQ(outcome.out, "");
    EXPECT_THAT(outcome.err, ::testing::HasSubstr(c.named));
    EXPECT_THAT(outcome.err, ::testing::HasSubstr("--help"));
  }
}

// The mapping of /proc/self/smaps that holds `address`: its VmFlags line.
std::string VmFlagsOf(const void* address) {
  std::ifstream maps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &from, &to) == 2 &&
        line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

// The heap is in huge pages for the start only: after it, flagged for small ones, so the kernel's
// background collapsing does not fill in memory the running program gave back.
TEST(CommandLineTest, TheStartsLargeBlocksComeFromHugePages) {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string thp;
  if (!std::getline(setting, thp) || thp.find("[never]") != std::string::npos)
    GTEST_SKIP() << "transparent huge pages are off";
  UseHugePagesForTheHeap();
  // A decoded picture's worth, and a driver texture's.
  std::vector<std::pair<char*, size_t>> blocks;
  for (const size_t bytes : {size_t(8) << 20, size_t(24) << 20}) {
    void* block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    // Its middle: the heap's stretch starts on the next 2 MiB boundary.
    EXPECT_THAT(VmFlagsOf(static_cast<char*>(block) + bytes / 2), ::testing::HasSubstr(" hg"))
        << bytes << " bytes";
    blocks.emplace_back(static_cast<char*>(block), bytes);
  }
  EndHugePagesForTheHeap();
  for (const auto& [block, bytes] : blocks) {
    const std::string flags = VmFlagsOf(block + bytes / 2);
    EXPECT_THAT(flags, ::testing::HasSubstr(" nh")) << bytes << " bytes";
    EXPECT_THAT(flags, ::testing::Not(::testing::HasSubstr(" hg"))) << bytes << " bytes";
    std::free(block);
  }
}

}  // namespace
}  // namespace shell
