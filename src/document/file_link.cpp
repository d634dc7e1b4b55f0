/*
 * Builds disk-file links from a path and serialises a link's name and id. The image link's undo
 * history reads the owner's key and applies keys back to it.
 */
#include "document/file_link.h"

#include <sys/stat.h>

DS_FileLink3 DS_FileLink3::FromPath(const ds_string& path) {
  struct stat st {};
  int64_t mtime = 0;
  if (::stat(doc::Utf8FromUtf16(path).c_str(), &st) == 0) mtime = static_cast<int64_t>(st.st_mtime);
  return DS_FileLink3(path, mtime);
}

void DS_FileLink3::Serialize(doc::Archive& ar, const char* field) {
  // Only a non-empty name is reported, and only when an observer is set. Reading fills a copy, and
  // Set stores it after both fields.
  if (!ar.Reading() && !name.empty() && ar.linkWritten) ar.linkWritten(name, id, IsImage());
  doc::GroupScope group(ar, field);
  LinkKey read = Key();
  ar.String("name", read.name);
  ar.Int64("id", read.id);
  if (ar.Reading()) Set(read);
}

bool DS_ImageFileLink::UndoImage::ReadOwner(LinkKey& v) const {
  if (owner_) v = owner_->Key();
  return owner_ != nullptr;
}

void DS_ImageFileLink::UndoImage::ApplyToOwner(const LinkKey& v) {
  if (!owner_ || owner_->Key() == v) return;
  owner_->Set(v);
  owner_->Notify(this);
}
