#pragma once
// Every file a document carries, decoded by the reader the player uses for it: pictures (the
// embedded images and brush images) by the picture decoders, meshes by the `.x` reader, effects
// by the effect file reader. A document whose stream reads can still carry a file that will not
// load; this names such files. No device is needed.
#include <string>
#include <vector>

#include "document/doc_res_manager.h"

namespace doc {

struct EmbeddedFileFault {
  std::string file;  // the file's name as the document gives it, or its module and number
  std::string reason;
};

std::vector<EmbeddedFileFault> CheckEmbeddedFiles(const DS_DocResManager& resources);

}  // namespace doc
