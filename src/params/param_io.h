#pragma once
// Reading and writing parameters through an archive.
#include "document/archive.h"
#include "params/media_param.h"

// Direct: the value is stored as read, nobody is told. Notify: stored with SetValue, so the
// parameter's controls and bindings run.
enum class ReadStore { Direct, Notify };

namespace doc {

template <class T, class Op>
void ParamField(Archive& ar, MediaParamTB<T>& p, ReadStore store, Op&& op) {
  T v = p.value;
  op(v);
  if (!ar.Reading()) return;
  if (store == ReadStore::Notify)
    p.SetValue(v);
  else
    p.value = v;
}

inline void Field(Archive& ar, const char* f, MediaParamTB<int32_t>& p,
                  ReadStore store = ReadStore::Direct) {
  ParamField(ar, p, store, [&](int32_t& v) { ar.Int(f, v); });
}
// Unsigned parameters (counts, sizes, colours): 32 bits either way on the wire.
inline void Field(Archive& ar, const char* f, MediaParamTB<uint32_t>& p,
                  ReadStore store = ReadStore::Direct) {
  ParamField(ar, p, store, [&](uint32_t& v) { ar.UInt(f, v); });
}
inline void Field(Archive& ar, const char* f, MediaParamTB<ds_string>& p,
                  ReadStore store = ReadStore::Direct) {
  ParamField(ar, p, store, [&](ds_string& v) { ar.String(f, v); });
}
inline void Field(Archive& ar, const char* f, MediaParamTB<DS_Point>& p,
                  ReadStore store = ReadStore::Direct) {
  ParamField(ar, p, store, [&](DS_Point& v) { ar.Point(f, v); });
}
// Left, right, top, bottom, offsetX, offsetY.
inline void Field(Archive& ar, const char* f, MediaRectangle& r,
                  ReadStore store = ReadStore::Direct) {
  GroupScope g(ar, f);
  Field(ar, "left", r.left, store);
  Field(ar, "right", r.right, store);
  Field(ar, "top", r.top, store);
  Field(ar, "bottom", r.bottom, store);
  Field(ar, "offsetX", r.offsetX, store);
  Field(ar, "offsetY", r.offsetY, store);
}

}  // namespace doc
