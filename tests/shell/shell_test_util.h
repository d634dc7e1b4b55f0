/*
 * A helper that gives each test its own temporary folder, made through GLib and removed with all
 * of its contents when the TempDir is destroyed. WriteFile and ReadFile move whole files as raw
 * bytes.
 */
#pragma once
// Small helpers shared by the shell tests: a private temporary folder and whole-file I/O.
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace shell_test {

class TempDir {
 public:
  TempDir() {
    gchar* made = g_dir_make_tmp("shell_test_XXXXXX", nullptr);
    path_ = made;
    g_free(made);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // Parent folders are created first, so one call can write a nested path inside a TempDir.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace shell_test
