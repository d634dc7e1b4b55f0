/*
 * Checks BrowserArgv, which splits a browser command template into arguments. A %u or %U field
 * code is replaced by the address, even inside a word, and other codes such as %i and %c vanish.
 * %% becomes a single %, and a template with no field code gets the address appended. An empty or
 * unterminated template falls back to xdg-open.
 */
#include "platform/ui/browser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(BrowserArgvTest, TheAddressTakesThePlaceOfTheFieldCodeOrIsAppended) {
  const std::string a = "https://example.org/faq";
  const struct {
    const char* command;
    std::vector<std::string> argv;
  } cases[] = {
      {"firefox %u", {"firefox", a}},
      {"\"/opt/My Browser/browser\" --new-window %U", {"/opt/My Browser/browser", "--new-window", a}},
      {"chromium --app=%u --flag", {"chromium", "--app=" + a, "--flag"}},
      {"browser", {"browser", a}},
      {"browser %i %c --private", {"browser", "--private", a}},
      {"browser --title=100%% %f", {"browser", "--title=100%", a}},
      {"", {"xdg-open", a}},
      {"\"unterminated", {"xdg-open", a}},
  };
  for (const auto& c : cases) EXPECT_THAT(BrowserArgv(c.command, a), ElementsAreArray(c.argv)) << c.command;
}

TEST(BrowserArgvTest, AnAddressIsAlwaysExactlyOneArgument) {
  // Quotes, spaces, shell syntax and field codes inside the address are never interpreted.
  const std::string address = "https://x.test/a b?q=\"1\";rm -rf ~&c=$(id)`x`%u";
  EXPECT_THAT(BrowserArgv("browser %u", address), ElementsAre("browser", address));
  // The template's own quotes around the field code are removed, yet the address inside them stays
  // one argument.
  EXPECT_THAT(BrowserArgv("browser \"%u\"", address), ElementsAre("browser", address));
  EXPECT_THAT(BrowserArgv("", address), ElementsAre("xdg-open", address));
}

}  // namespace
}  // namespace ui
