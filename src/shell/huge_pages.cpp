#include "shell/huge_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace shell {

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugePages[] = "glibc.malloc.hugetlb";
// Set in the restarted copy only: the user's own allocator settings, "-" for none.
constexpr char kUsersTunables[] = "SCENEPORTER_USERS_TUNABLES";

// "never" in the kernel's setting (or no setting at all) makes the restart pointless.
bool TransparentHugePages() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string setting;
  if (!std::getline(in, setting)) return false;
  return setting.find("[never]") == std::string::npos;
}

}  // namespace

std::optional<std::string> TunablesWithHugePages(const char* current) {
  const std::string own = current ? current : "";
  if (own.find(kHugePages) != std::string::npos) return std::nullopt;
  const std::string ours = std::string(kHugePages) + "=1";
  return own.empty() ? ours : own + ":" + ours;
}

bool RestoreTunablesAfterRestart() {
  const char* users = std::getenv(kUsersTunables);
  if (!users) return false;
  if (std::string(users) == "-") {
    unsetenv(kTunables);
  } else {
    setenv(kTunables, users, 1);
  }
  unsetenv(kUsersTunables);
  return true;
}

void RestartWithHugePages(char** argv) {
#ifdef __GLIBC__
  if (RestoreTunablesAfterRestart() || !TransparentHugePages()) return;
  const char* current = std::getenv(kTunables);
  const auto tunables = TunablesWithHugePages(current);
  if (!tunables) return;
  setenv(kUsersTunables, current ? current : "-", 1);
  setenv(kTunables, tunables->c_str(), 1);
  // By its own path, not /proc/self/exe: the process keeps its name for ps, pgrep and killall.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) execv(self.c_str(), argv);
  // Not restarted: this copy plays as it is.
  RestoreTunablesAfterRestart();
#else
  (void)argv;
#endif
}

}  // namespace shell
