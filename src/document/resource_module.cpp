/*
 * Finds resource files in module folders on disk. ModuleRoots builds the ordered search list from
 * environment variables and the executable's location, and FindResource walks each root's
 * module/type folder, returning the first regular file whose stem equals the decimal id.
 * LoadModuleResource lower-cases and screens the module name first; ProgramResource searches under
 * a fixed name. A missing folder, a missing file or a rejected name all yield nullopt.
 */
#include "document/resource_module.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace doc {
namespace fs = std::filesystem;

namespace {

// Rejects empty names, "." and "..", and any slash, backslash or NUL, so the joined path stays one
// level below the root: "common_res.dll" passes, "../x" and "a/b" fail.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// A null or empty directory adds nothing, which also drops the empty segments of a colon list.
void AddXdgRoot(std::vector<fs::path>& roots, const char* dir) {
  if (dir && *dir) roots.push_back(fs::path(dir) / "sceneporter" / "modules");
}

std::optional<std::vector<uint8_t>> FindResource(const std::string& module, int32_t id,
                                                 ModuleResourceType type) {
  // Any type other than DDS searches RCDATA.
  const char* typeDir = type == ModuleResourceType::DDS ? "DDS" : "RCDATA";
  // Only the stem is compared, so id 39 matches 39.png or 39.dds; directory order is unspecified,
  // so which of two such files is returned is not fixed.
  const std::string stem = std::to_string(id);
  for (const fs::path& root : ModuleRoots()) {
    std::error_code ec;
    const fs::path dir = root / module / typeDir;
    // A root that does not exist or cannot be inspected is skipped rather than ending the search.
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (!entry.is_regular_file(ec) || entry.path().stem().string() != stem) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // A matching file that fails to open does not end the search; later entries and roots are
      // still tried.
      if (!in) continue;
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> ModuleRoots() {
  std::vector<fs::path> roots;
  if (const char* env = std::getenv("SCENEPORTER_MODULES"); env && *env) roots.emplace_back(env);
  std::error_code ec;
  // If the link cannot be read, both executable-relative roots are left out.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    roots.push_back(exe.parent_path() / "modules");
    roots.push_back(exe.parent_path().parent_path() / "share" / "sceneporter" / "modules");
  }
  // A non-empty XDG_DATA_HOME replaces the HOME/.local/share fallback.
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home) {
    AddXdgRoot(roots, home);
  } else if (const char* user = std::getenv("HOME"); user && *user) {
    roots.push_back(fs::path(user) / ".local" / "share" / "sceneporter" / "modules");
  }
  std::string dirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
  // Unset or empty falls back to the two standard data directories.
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  size_t start = 0;
  // Using <= keeps a trailing segment; for "/a:/b" the loop takes "/a" (start 0, end 2), then "/b"
  // (start 3, end 5), and stops at start 6.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    AddXdgRoot(roots, dir.c_str());
    start = end + 1;
  }
  return roots;
}

std::optional<std::vector<uint8_t>> LoadModuleResource(const ds_string& module, int32_t id,
                                                       ModuleResourceType type) {
  // Library names are case-insensitive; module folders are kept in lower case.
  std::string name = Utf8FromUtf16(module);
  // Only ASCII letters are lowered; other bytes of the UTF-8 name stay as they are.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!IsPlainName(name)) return std::nullopt;
  return FindResource(name, id, type);
}

std::optional<std::vector<uint8_t>> ProgramResource(int32_t id, ModuleResourceType type) {
  // The program's own resources sit beside the modules under the reserved name "sceneporter".
  return FindResource("sceneporter", id, type);
}

}  // namespace doc
