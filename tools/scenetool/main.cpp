// scenetool: look into scene documents and author them.
//   scenetool dump FILE | --builtin      the whole document as JSON
//   scenetool unpack FILE DIR            DIR/scene.json plus every embedded file beside it
//   scenetool pack DIR/scene.json -o FILE
//   scenetool check FILE                 "ok", or why the document cannot be read or which of
//                                        its files do not decode (exit 1)
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "document/embedded_files.h"
#include "document/json_archive.h"
#include "document/load_scene.h"
#ifdef SP_WITH_BUILTIN
#include "builtin/builtin_document.h"
#endif

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::cerr << "usage: scenetool dump FILE | --builtin\n"
               "       scenetool unpack FILE DIR\n"
               "       scenetool pack DIR/scene.json -o FILE\n"
               "       scenetool check FILE\n";
  return 2;
}

// A plain, portable file name for an embedded file: its original name (the last component of
// the path it had) or its module and number, numbered so that names never collide.
std::string FileNameFor(const DataBlock& block, const ResRecord* record, size_t index) {
  std::string base;
  if (record && record->resourceId != 0) {
    base = doc::Utf8FromUtf16(record->library) + "_" + std::to_string(record->resourceId);
  } else {
    std::string name = doc::Utf8FromUtf16(block.name);
    size_t cut = name.find_last_of("/\\");
    base = cut == std::string::npos ? name : name.substr(cut + 1);
  }
  std::string safe;
  for (char c : base)
    safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
  if (safe.empty() || safe.find_first_not_of('.') == std::string::npos) safe = "data.bin";
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%03zu_", index);
  return prefix + safe;
}

doc::Json Trace(const std::vector<uint8_t>& bytes, doc::TracingArchive::BlockSaver saver) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  DS_IOF_R<ResourceBuffer> reader(&buffer);
  doc::StreamArchive inner(reader, true);
  doc::Json out = doc::Json::object();
  doc::TracingArchive ar(inner, out, std::move(saver));
  if (bytes.empty()) throw doc::FormatError("the document is empty", 0);
  doc::ReadDocument(ar);
  if (buffer.Remaining() != 0)
    throw doc::FormatError(std::to_string(buffer.Remaining()) +
                               " bytes follow the resource table at byte " +
                               std::to_string(buffer.Offset()),
                           buffer.Offset());
  return out;
}

int Dump(const std::string& file) {
#ifdef SP_WITH_BUILTIN
  if (file == "--builtin") {
    const auto bytes = builtin::Document();
    std::cout << Trace(std::vector<uint8_t>(bytes.begin(), bytes.end()), {}).dump(2) << "\n";
    return 0;
  }
#endif
  std::cout << Trace(doc::ReadFileBytes(file), {}).dump(2) << "\n";
  return 0;
}

int Unpack(const std::string& file, const fs::path& dir) {
  const std::vector<uint8_t> bytes = doc::ReadFileBytes(file);
  fs::create_directories(dir);
  size_t index = 0;
  doc::Json json = Trace(bytes, [&](const DataBlock& block, const ResRecord* record) {
    const std::string name = FileNameFor(block, record, index++);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data.data()), block.data.size());
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
    return name;
  });
  std::ofstream out(dir / "scene.json");
  out << json.dump(2) << "\n";
  if (!out) throw std::runtime_error("cannot write " + (dir / "scene.json").string());
  return 0;
}

int Pack(const fs::path& json, const std::string& output) {
  std::ifstream in(json);
  if (!in) throw std::runtime_error("cannot open " + json.string());
  doc::Json root;
  try {
    root = doc::Json::parse(in);
  } catch (const doc::Json::exception& e) {
    throw doc::FormatError(json.string() + ": " + e.what(), 0);
  }
  doc::JsonReadArchive ar(root, json.parent_path());
  doc::Document document = doc::ReadDocument(ar);
  const std::vector<uint8_t> bytes = doc::WriteDocumentBytes(document);
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!out) throw std::runtime_error("cannot write " + output);
  return 0;
}

// The stream, then every file it carries through the reader the player uses for it.
int Check(const std::string& file) {
  const std::vector<uint8_t> bytes = doc::ReadFileBytes(file);
  const doc::Document document = doc::ReadDocumentBytes(bytes.data(), bytes.size());
  const std::vector<doc::EmbeddedFileFault> faults = doc::CheckEmbeddedFiles(*document.resources);
  for (const doc::EmbeddedFileFault& fault : faults)
    std::cout << "bad embedded file \"" << fault.file << "\": " << fault.reason << "\n";
  if (!faults.empty()) return 1;
  std::cout << "ok\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
    if (args.size() == 3 && args[0] == "unpack") return Unpack(args[1], args[2]);
    if (args.size() == 4 && args[0] == "pack" && args[2] == "-o") return Pack(args[1], args[3]);
    if (args.size() == 2 && args[0] == "check") return Check(args[1]);
  } catch (const doc::FormatError& e) {
    std::cout << "bad document: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "scenetool: " << e.what() << "\n";
    return 1;
  }
  return Usage();
}
