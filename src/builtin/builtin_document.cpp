/*
 * Exposes the built-in document's bytes, from the begin symbol up to the end symbol, as a
 * read-only span.
 */
#include "builtin/builtin_document.h"

extern "C" const uint8_t sp_builtin_document_begin[];
extern "C" const uint8_t sp_builtin_document_end[];

namespace builtin {
std::span<const uint8_t> Document() {
  return {sp_builtin_document_begin, static_cast<size_t>(sp_builtin_document_end - sp_builtin_document_begin)};
}
}  // namespace builtin
