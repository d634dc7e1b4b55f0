#pragma once
// The text of the settings file: groups of "name=value" lines in the key-file form GLib and
// desktop tools read and write. It is read line by line, so that a line that cannot be read costs
// only itself: everything else, comments and other groups included, is kept and written back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class SettingsText {
 public:
  // Lines that are neither blank, a comment, a group header nor a name=value pair inside a
  // group (or that are not UTF-8 text) are damaged: counted and dropped.
  static SettingsText Parse(std::string_view text);

  // The value of the last pair with this name in a group of this name, without the blanks
  // around it.
  std::optional<std::string> Get(std::string_view group, std::string_view name) const;
  // Replaces the value of every such pair, or adds one at the end of the group's last section
  // (and the group at the end of the file when there is none).
  void Set(std::string_view group, std::string_view name, std::string_view value);
  void Remove(std::string_view group, std::string_view name);

  size_t DamagedLines() const { return damagedLines_; }
  // The lines kept, each ending in a line feed.
  std::string Text() const;

 private:
  enum class Kind { kOther, kHeader, kPair };
  struct Line {
    Kind kind = Kind::kOther;
    std::string text;
    std::string group;  // the group the line belongs to; empty before the first header
    std::string name;   // of a pair
  };
  static bool IsPairOf(const Line& line, std::string_view group, std::string_view name);

  std::vector<Line> lines_;
  size_t damagedLines_ = 0;
};

}  // namespace shell
