#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(CommandLineTest, HugePagesAreAskedForUnlessTheUserChose) {
  EXPECT_EQ(TunablesWithHugePages(nullptr), "glibc.malloc.hugetlb=1");
  EXPECT_EQ(TunablesWithHugePages(""), "glibc.malloc.hugetlb=1");
  EXPECT_EQ(TunablesWithHugePages("glibc.malloc.arena_max=2"),
            "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
  EXPECT_EQ(TunablesWithHugePages("glibc.malloc.hugetlb=0"), std::nullopt);
  EXPECT_EQ(TunablesWithHugePages("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2"), std::nullopt);
}

TEST(CommandLineTest, TheRestartedCopyGivesTheUsersAllocatorSettingsBack) {
  struct Case {
    const char* users;  // what the restart kept, "-" for none
    const char* expected;
  };
  for (const Case c :
       {Case{"-", nullptr}, Case{"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2"}}) {
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
    setenv("SCENEPORTER_USERS_TUNABLES", c.users, 1);
    EXPECT_TRUE(RestoreTunablesAfterRestart());
    const char* now = std::getenv("GLIBC_TUNABLES");
    EXPECT_EQ(now ? std::string(now) : "(none)", c.expected ? c.expected : "(none)") << c.users;
    EXPECT_EQ(std::getenv("SCENEPORTER_USERS_TUNABLES"), nullptr);
  }
  // A copy that was not restarted leaves the environment alone.
  setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2", 1);
  EXPECT_FALSE(RestoreTunablesAfterRestart());
  EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.arena_max=2");
  unsetenv("GLIBC_TUNABLES");
}

}  // namespace
}  // namespace shell
