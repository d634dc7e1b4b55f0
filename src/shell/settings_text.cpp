/*
 * Parses key-file text into a list of lines, each kept as written less its trailing blanks and
 * tagged as a header, a pair or neither, with the group it falls in. Lines that are not valid
 * text, headers or pairs are dropped and only counted. Get, Set and Remove work on that list and
 * Text joins it back, so comments, blank lines and unknown keys survive a rewrite.
 */
#include "shell/settings_text.h"

#include <algorithm>
#include <cstdint>

namespace shell {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimStart(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Well-formed UTF-8 without control characters other than the tab: what key-file readers accept.
bool IsText(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
      // '\r' passes as well, so the lines of a file with CRLF endings are not counted as damaged.
      if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) return false;
      ++i;
      continue;
    }
    size_t extra = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    // Too few bytes left for the sequence: E2 82 at the end of a line fails here.
    if (s.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code point each length may carry refuses overlong forms: E0 80 80 decodes to 0,
    // below 0x800.
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

SettingsText SettingsText::Parse(std::string_view text) {
  SettingsText file;
  std::string group;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view raw = text.substr(0, end);
    // A last line without a newline is taken whole; a final newline adds no empty line.
    text.remove_prefix(std::min(end + 1, text.size()));

    const std::string_view line = TrimStart(raw);
    Line kept;
    // Trailing blanks, and so the '\r' of a CRLF line, are left out of what is written back;
    // indentation stays.
    kept.text = std::string(TrimEnd(raw));
    if (!IsText(raw)) {
      ++file.damagedLines_;
      // Leaving the line out of lines_ is what repairs the file: Text no longer has it.
      continue;
    }
    if (line.empty() || line.front() == '#') {
      kept.group = group;
    } else if (line.front() == '[') {
      const std::string_view header = TrimEnd(line);
      const std::string_view name = header.substr(1, header.size() - 1 - (header.back() == ']'));
      // A header needs a name of at least one character and no further brackets: [Scenewright]
      // passes, while [], [a]b and [[a]] fail.
      if (header.size() < 3 || header.back() != ']' || name.find_first_of("[]") != name.npos) {
        ++file.damagedLines_;
        continue;
      }
      group = name;
      kept.kind = Kind::kHeader;
      kept.group = group;
    } else {
      const size_t equals = line.find('=');
      const std::string_view name =
          equals == line.npos ? std::string_view() : TrimEnd(line.substr(0, equals));
      // A line with no '=' or nothing before it, or a pair above the first header, is damaged.
      if (name.empty() || group.empty()) {
        ++file.damagedLines_;
        continue;
      }
      kept.kind = Kind::kPair;
      kept.group = group;
      kept.name = name;
    }
    file.lines_.push_back(std::move(kept));
  }
  return file;
}

bool SettingsText::IsPairOf(const Line& line, std::string_view group, std::string_view name) {
  return line.kind == Kind::kPair && line.group == group && line.name == name;
}

std::optional<std::string> SettingsText::Get(std::string_view group, std::string_view name) const {
  // Searched from the end, so of duplicate keys the last one is read; the value is trimmed on both
  // sides.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    if (!IsPairOf(*it, group, name)) continue;
    const std::string_view text = it->text;
    return std::string(TrimEnd(TrimStart(text.substr(text.find('=') + 1))));
  }
  return std::nullopt;
}

void SettingsText::Set(std::string_view group, std::string_view name, std::string_view value) {
  Line pair{Kind::kPair, std::string(name) + "=" + std::string(value), std::string(group),
            std::string(name)};
  bool replaced = false;
  for (Line& line : lines_) {
    // Every duplicate is replaced, so the file then holds one value for the key.
    if (IsPairOf(line, group, name)) {
      line = pair;
      replaced = true;
    }
  }
  if (replaced) return;
  auto last = std::find_if(lines_.rbegin(), lines_.rend(), [&](const Line& line) {
    return line.group == group && line.kind != Kind::kOther;
  });
  if (last != lines_.rend()) {
    // The base of a reverse iterator points one past its element, so the pair goes right after the
    // group's last header or pair, ahead of any comments that follow it.
    lines_.insert(last.base(), std::move(pair));
    return;
  }
  // A new group is set off by one blank line unless the file is empty or already ends with one.
  if (!lines_.empty() && !lines_.back().text.empty()) lines_.push_back(Line{});
  lines_.push_back(Line{Kind::kHeader, "[" + std::string(group) + "]", std::string(group), ""});
  lines_.push_back(std::move(pair));
}

void SettingsText::Remove(std::string_view group, std::string_view name) {
  std::erase_if(lines_, [&](const Line& line) { return IsPairOf(line, group, name); });
}

std::string SettingsText::Text() const {
  std::string text;
  for (const Line& line : lines_) text += line.text + "\n";
  return text;
}

}  // namespace shell
