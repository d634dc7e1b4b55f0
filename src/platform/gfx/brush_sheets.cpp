#include "platform/gfx/brush_sheets.h"

#include <algorithm>

#include "platform/gfx/cpu_scale.h"

namespace gfx {

namespace {
constexpr uint32_t kStrip = 64;  // rows made and sent at a time
// A brush shares a sheet with others only some pixels apart, so an effect reading a little
// beyond its own pixels still finds nothing painted there.
constexpr int32_t kApart = 16;
}  // namespace

void BrushSheets::BeginFrame() {
  copiesAllowed_ = firstFrame_ ? 0 : 1;
  firstFrame_ = false;
}

BrushSheets::Sheet* BrushSheets::SheetApartFrom(Device& device, const std::vector<Rect>& rects,
                                                uint32_t width, uint32_t height, size_t* index) {
  auto apart = [&](const Sheet& sheet) {
    for (const Rect& a : rects)
      for (const Rect& b : sheet.taken)
        if (a.left < b.right + kApart && b.left < a.right + kApart && a.top < b.bottom + kApart &&
            b.top < a.bottom + kApart)
          return false;
    return true;
  };
  size_t s = 0;
  while (s < sheets_.size() && !apart(sheets_[s])) ++s;
  if (s == sheets_.size()) {
    TexturePtr texture =
        device.CreateTexture(width, height, 1, usage::kNone, Format::A8, Pool::Managed);
    if (!texture) return nullptr;
    // Nothing painted yet, a strip at a time (a screen-sized buffer costs more to fault in).
    const std::vector<uint8_t> zeros(size_t(width) * kStrip, 0);
    for (uint32_t top = 0; top < height; top += kStrip)
      texture->WriteRect(0, {0, top, width, std::min(height, top + kStrip)}, zeros.data());
    sheets_.push_back({std::move(texture), {}});
  }
  *index = s;
  return &sheets_[s];
}

TexturePtr BrushSheets::OnPixels(Device& device, const TexturePtr& brush, const Rect& picture,
                                 const std::vector<Rect>& pixels) {
  if (!brush || picture.Empty()) return nullptr;
  const auto width = uint32_t(picture.Width()), height = uint32_t(picture.Height());
  // Linear filtering reads level 0 only where the brush is magnified; the brush's alpha is in
  // its only byte or its last.
  const Format format = brush->GetFormat();
  if (brush->Width() > width || brush->Height() > height ||
      (format != Format::A8 && format != Format::A8R8G8B8))
    return nullptr;
  // Sheets hold the picture's size; brushes gone free their places only all together.
  const bool gone = std::any_of(placed_.begin(), placed_.end(),
                                [](const Placed& p) { return p.brush.expired(); });
  if (gone || (!sheets_.empty() &&
               (sheets_[0].texture->Width() != width || sheets_[0].texture->Height() != height))) {
    sheets_.clear();
    placed_.clear();
  }
  for (const Placed& p : placed_)
    if (p.key == brush.get()) return sheets_[p.sheet].texture;
  if (copiesAllowed_ <= 0) return nullptr;

  // The pixels, relative to the picture.
  std::vector<Rect> rects;
  for (const Rect& on : pixels) {
    const Rect r{std::max(on.left - picture.left, 0), std::max(on.top - picture.top, 0),
                 std::min(on.right - picture.left, picture.Width()),
                 std::min(on.bottom - picture.top, picture.Height())};
    if (!r.Empty()) rects.push_back(r);
  }
  if (rects.empty()) return nullptr;
  size_t index = 0;
  Sheet* sheet = SheetApartFrom(device, rects, width, height, &index);
  if (!sheet) return nullptr;

  // The brush's alpha scaled to the picture's pixels as GL filters it, a strip of rows at a time.
  const Image level = brush->ReadLevel(0);
  const uint32_t bytes = TexelBytes(level.format);
  std::vector<uint8_t> alpha(size_t(level.width) * level.height * 4, 0);
  for (size_t i = 0; i < size_t(level.width) * level.height; ++i)
    alpha[i * 4 + 3] = level.levels[0][i * bytes + bytes - 1];
  LinearScaler scaler;
  std::vector<uint8_t> strip(size_t(width) * kStrip * 4), texels;
  for (const Rect& r : rects) {
    const uint32_t left = uint32_t(r.left), columns = uint32_t(r.Width());
    for (uint32_t top = uint32_t(r.top); top < uint32_t(r.bottom); top += kStrip) {
      const uint32_t rows = std::min(kStrip, uint32_t(r.bottom) - top);
      scaler.Scale(alpha.data(), level.width, level.height, strip.data(), width, height, top, rows);
      texels.resize(size_t(columns) * rows);
      for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* in = strip.data() + (size_t(y) * width + left) * 4 + 3;
        for (uint32_t x = 0; x < columns; ++x) texels[size_t(y) * columns + x] = in[size_t(x) * 4];
      }
      sheet->texture->WriteRect(0, {left, top, left + columns, top + rows}, texels.data());
    }
  }
  sheet->taken.insert(sheet->taken.end(), rects.begin(), rects.end());
  placed_.push_back({brush, brush.get(), index});
  --copiesAllowed_;
  return sheet->texture;
}

}  // namespace gfx
