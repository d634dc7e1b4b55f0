#pragma once
// Resource modules: data folders standing in for resource libraries such as "common_res.dll",
// keyed by module file name and resource number.
//
// A module "NAME" is the folder NAME under a modules root; a resource is the file whose name
// (without extension) is its number, in the sub-folder DDS or RCDATA for its type, for example
// modules/common_res.dll/DDS/39.png. Roots, first match wins: $SCENEPORTER_MODULES, the folder
// "modules" next to the executable, ../share/sceneporter/modules from it, and
// sceneporter/modules under $XDG_DATA_HOME and each of $XDG_DATA_DIRS.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "document/ds_string.h"

namespace doc {

enum class ModuleResourceType { DDS, RCDATA };

// The resource's bytes, or nothing when the module or the resource is missing. Module names come
// from documents, so only a plain file name is accepted as one.
std::optional<std::vector<uint8_t>> LoadModuleResource(const ds_string& module, int32_t id,
                                                       ModuleResourceType type);

// Resources of the program itself (the built-in document and its shared pictures), by number.
std::optional<std::vector<uint8_t>> ProgramResource(int32_t id, ModuleResourceType type);

// The roots searched, in order (existing or not).
std::vector<std::filesystem::path> ModuleRoots();

}  // namespace doc
