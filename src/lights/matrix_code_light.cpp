/*
 * Runs a light that draws a grid of glyph cells over the picture, stepped once per Update and
 * drawn as a batch of textured quads. CodeGrid holds the cells and per-column run state: Advance
 * writes each active run one cell per step, either in place or by shifting the column down, and
 * Spawn starts new runs and sparkles. Every random draw comes from the scene's shared sequence.
 * CodeCursor walks the grid row by row, hands out one quad per non-empty cell, and ages each dirty
 * cell it passes; Update fills the batch through WriteGlyph, and DrawBackground draws the picture
 * or no picture, then the batch. Grid, cursor and batch are rebuilt whenever the picture, stretch
 * or settings change, and there is no grid before OnCreateDevice.
 */
#include "lights/matrix_code_light.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/colour.h"
#include "render/random.h"
#include "render/render_context.h"

// The scaled value of codeFade becomes the glyph brightness in WriteGlyph.
DS_MatrixCodeLight::DS_MatrixCodeLight() { codeFade.SetScale(-0.01f, 1.0f); }

// The version is ignored: the fields are read or written in this fixed order, and the base level
// comes last.
void DS_MatrixCodeLight::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "cellSize", cellSize);
  doc::Field(ar, "codeDensity", codeDensity);
  doc::Field(ar, "flickerCount", flickerCount);
  doc::Field(ar, "sparkleOn", sparkleOn);
  doc::Field(ar, "backgroundMode", backgroundMode);
  doc::Field(ar, "streamMode", streamMode);
  LightColourField(ar, "codeColour", codeColour);
  LightColourField(ar, "brightColour", brightColour);
  doc::Field(ar, "codeFade", codeFade, ReadStore::Notify);  // the glyph alpha follows
  SerializeLightLevel(ar);
}

namespace {

// The glyph number lives in a byte of the cell.
constexpr int32_t kMaxGlyphs = 255;

// Values above INT32_MAX clamp to it instead of turning negative: 3000000000 gives 2147483647.
int32_t ToInt(uint32_t v) {
  return int32_t(std::min<uint32_t>(v, uint32_t(std::numeric_limits<int32_t>::max())));
}

// One extra column and row cover the partial cells at the right and bottom edges: 1920x1080 at
// size 16 gives 121 x 68 = 8228 cells. The product is taken in 64 bits.
int64_t CellCount(int32_t cellSize, int32_t width, int32_t height) {
  return (int64_t(width / cellSize) + 1) * (int64_t(height / cellSize) + 1);
}

}  // namespace

// ---- the grid ----

int32_t CodeGrid::CellSizeFor(int32_t cellSize, int32_t width, int32_t height) {
  // Negative sizes count as zero, which gives a one-cell grid.
  width = std::max(width, 0);
  height = std::max(height, 0);
  // A size below 1 becomes 1, so nothing divides by zero.
  int32_t c = std::max(cellSize, 1);
  if (CellCount(c, width, height) <= kMaxCells) return c;
  // Start near the answer: cells of this edge alone would nearly fill the grid.
  const auto lowest = int32_t(std::sqrt(double(width) * double(height) / double(kMaxCells)));
  c = std::max(c, lowest);
  while (CellCount(c, width, height) > kMaxCells) ++c;
  return c;
}

// Columns and rows follow CellCount, so the cell vector keeps within CellSizeFor's limit.
// streamMode 0 allows only scrolling runs, 1 only runs in place, and any other value both. The
// random sequence is held by reference and must outlive the grid.
CodeGrid::CodeGrid(const CodeGridSettings& settings, int32_t width, int32_t height,
                   DS_Random& random)
    : cellSize(CellSizeFor(settings.cellSize, width, height)),
      columns(std::max(width, 0) / cellSize + 1),
      rows(std::max(height, 0) / cellSize + 1),
      cells(size_t(columns) * size_t(rows)),
      columnStates(size_t(columns)),
      density(settings.density),
      flickerCount(settings.flickerCount),
      sparkles(settings.sparkles != 0),
      scrollAllowed(settings.streamMode != 1),
      inPlaceAllowed(settings.streamMode != 0),
      glyphCount(std::clamp(settings.glyphCount, 1, kMaxGlyphs)),
      random(random) {
  // Construction already draws from the shared sequence, so each rebuild moves that sequence on.
  ScatterFlicker();
}

void CodeGrid::ScatterFlicker() {
  for (CodeCell& cell : cells) cell.flicker = false;
  // More marks than cells would only land on marked cells again.
  const int64_t marks = std::min<int64_t>(int64_t(flickerCount) - 1, int64_t(cells.size()));
  for (int64_t i = 0; i < marks; ++i) {
    const int32_t column = random.Rand() % columns;
    const int32_t row = random.Rand() % rows;
    At(row, column).flicker = true;
  }
}

// A negative row means a scrolling run, where the column shifts and the glyph enters at the top. A
// row at or past the bottom writes nothing.
void CodeGrid::WriteCell(int32_t row, int32_t glyph, int32_t column) {
  if (row >= rows) return;
  const bool inPlace = row >= 0;
  if (!inPlace) {
    // The column moves down by one; a glyph whose upper neighbour is empty fades out instead.
    for (int32_t r = rows - 1; r >= 1; --r) {
      CodeCell& to = At(r, column);
      const CodeCell& from = At(r - 1, column);
      if (to.glyph != 0 && from.glyph == 0) {
        to.counter = -1;
      } else {
        to.glyph = from.glyph;
        to.counter = from.counter;
      }
      to.dirty = true;
    }
  }
  CodeCell& target = At(inPlace ? row : 0, column);
  // A blank (glyph 0) leaves the cell's counter as it was; a glyph scrolled in starts at counter
  // 0, the normal state.
  target.glyph = uint8_t(glyph);
  target.dirty = true;
  // A glyph written in place is bright for a step or two.
  if (glyph != 0) target.counter = int8_t(inPlace ? random.Rand() % 2 + 1 : 0);
}

// With blankOnly, every active run writes blanks; Update asks for this when the last scan filled
// the batch.
void CodeGrid::Advance(bool blankOnly) {
  for (int32_t c = 0; c < columns; ++c) {
    ColumnState& s = columnStates[size_t(c)];
    // A delayed column waits this step. Otherwise it writes at its head: a glyph while its run has
    // cells left, a blank after that.
    if (s.delay != 0) {
      --s.delay;
    } else {
      if (s.remaining > 0) {
        const int32_t glyph = blankOnly ? 0 : random.Rand() % glyphCount + 1;
        WriteCell(s.head, glyph, c);
        --s.remaining;
      } else {
        WriteCell(s.head, 0, c);
      }
      // Past the last row the head rests: nothing is written there.
      if (s.head >= 0 && s.head < rows) ++s.head;
    }
    // Apart from the write, about one step in ten gives the column a new delay of 0 to 8 steps,
    // from two draws of 0 to 4.
    if (random.Rand() % 10 == 0) {
      const int32_t a = random.Rand() % 5;
      s.delay = a + random.Rand() % 5;
    }
  }
}

void CodeGrid::Spawn() {
  // Grids narrower than two cells have no range to draw sparkles from.
  const int32_t sparkleRange = (columns / 2) * 10;
  if (sparkles && sparkleRange > 0) {
    const int32_t repeats = random.Rand() % sparkleRange / 10 - 1;
    for (int32_t i = 0; i < repeats; ++i) {
      const int32_t column = random.Rand() % columns;
      const int32_t row = random.Rand() % rows;
      CodeCell& cell = At(row, column);
      // Only steady glyphs (counter 0) sparkle. A new counter of 0 to 19 keeps the glyph bright
      // for that many ageing steps, and 0 leaves it steady.
      if (cell.glyph != 0 && cell.counter == 0) {
        cell.counter = int8_t(random.Rand() % 20);
        cell.dirty = true;
      }
    }
  }
  // An idle column, one with no cells left, starts a run with a chance of one in the divisor.
  const int32_t divisor = SpawnDivisor();
  for (ColumnState& s : columnStates) {
    if (s.remaining > 0 || random.Rand() % divisor != 0) continue;
    // The run is 3 to rows+2 cells long.
    s.remaining = random.Rand() % rows + 3;
    const int32_t a = random.Rand() % 5;
    s.delay = a + random.Rand() % 5;
    // Three runs in four only erase.
    if (random.Rand() % 4 != 0) s.remaining = 0;
    // With both modes allowed a coin flip decides; otherwise inPlaceAllowed alone decides.
    const bool inPlace =
        scrollAllowed && inPlaceAllowed ? (random.Rand() & 1) != 0 : inPlaceAllowed;
    if (inPlace) {
      // Runs in place start in the upper half (the top row on grids one row high).
      const int32_t upperHalf = rows / 2;
      s.head = upperHalf > 0 ? random.Rand() % upperHalf : 0;
    } else {
      // Head -1 marks a scrolling run. Advance never moves it, so every write shifts the column.
      s.head = -1;
    }
  }
  if (random.Rand() % 500 == 0) ScatterFlicker();
}

// Picks the first step whose threshold the density reaches: density 70 gives 3 (65 <= 70 < 80),
// 100 gives 1, and anything under 10 gives 85. Higher density starts runs more often.
int32_t CodeGrid::SpawnDivisor() const {
  static constexpr struct {
    int32_t from, divisor;
  } kSteps[] = {{90, 1},  {80, 2},  {65, 3},  {55, 5},  {50, 7},  {45, 8},
                {35, 10}, {30, 15}, {25, 20}, {20, 25}, {15, 45}, {10, 60}};
  for (const auto& step : kSteps)
    if (density >= step.from) return step.divisor;
  return 85;
}

// ---- the cursor ----

void CodeCursor::Restart() {
  column = 0;
  row = 0;
  // The previous scan's count is kept for Update's blank-only decision.
  lastVisibleCount = visibleCount;
  visibleCount = 0;
}

// Scans row-major from where the last call stopped and fills q for the next non-empty cell, ageing
// every dirty cell it passes, empty or not. At the end of the grid it answers false and clears the
// alpha bits of q's colour mask.
bool CodeCursor::Next(GlyphQuad& q) {
  q.column = 0;
  q.row = 0;
  CodeGrid& g = *grid;
  for (;;) {
    if (column >= g.columns) {
      column = 0;
      ++row;
    }
    if (row >= g.rows) {
      q.colourMask &= 0x00FFFFFFu;
      return false;
    }
    CodeCell& cell = g.At(row, column);
    const bool found = cell.glyph != 0;
    if (found) {
      ++visibleCount;
      // Positions are cell centres: column 2 lies at left + 5*halfWidth.
      q.x = q.left + q.halfWidth * float(2 * column + 1);
      q.y = q.top + q.halfHeight * float(2 * row + 1);
      q.z = 0;
      q.column = column;
      q.row = row;
      // State 2 is bright (counter above 0, or a flicker cell), 1 is normal (counter 0), and 0 is
      // fading (counter below 0); the state is read before the ageing below.
      q.state = cell.counter > 0 || cell.flicker ? 2 : (cell.counter == 0 ? 1 : 0);
      q.u0 = 0;
      q.u1 = 1;
      // Glyph g of N takes the slice from (g-1)/N to g/N of the strip: glyph 3 of 12 spans 0.1667
      // to 0.25.
      q.v0 = float(cell.glyph - 1) / float(g.glyphCount);
      q.v1 = float(cell.glyph) / float(g.glyphCount);
      q.colourMask = 0xFFFFFFFFu;
    }
    if (cell.dirty) {
      cell.dirty = false;
      // Positive counters count down to steady; negative ones count up and empty the cell on
      // reaching 0. The cell stays dirty while either is running.
      if (cell.counter > 0) {
        --cell.counter;
        cell.dirty = true;
      } else if (cell.counter < 0) {
        if (++cell.counter == 0) cell.glyph = 0;
        cell.dirty = true;
      }
      if (cell.flicker && cell.glyph != 0) {
        cell.glyph = uint8_t(grid->random.Rand() % g.glyphCount);  // 0 empties the cell
        cell.dirty = true;
      }
    }
    // The column advances before returning, so the next call resumes after this cell.
    ++column;
    if (found) return true;
  }
}

// ---- the light ----

void DS_MatrixCodeLight::OnCreateDevice(const DS_RenderContext& context) {
  DS_2D_Light::OnCreateDevice(context);
  // A 1x1 size gives the layout a positive screen size before the slide hands down the real one.
  Resize(1, 1);
  // A 32x320 strip gives 320/32 + 2 = 12 glyphs; the grid clamps the count to 255 in any case.
  const TextureInfo glyphs = ImageOf(glyphPicture);
  // The strip holds height div width + 2 slices; a strip of no width has no glyphs to cut.
  gridSettings.glyphCount =
      glyphs.width > 0 ? ToInt(std::min<uint32_t>(glyphs.height / glyphs.width, kMaxGlyphs) + 2)
                       : 2;
  glyphBatch.Init();
  glyphBatch.SetTexture(glyphs.texture);
  // The grid is rebuilt after every copied setting, as each setting's change would: every
  // rebuild scatters flicker cells, and the shared random sequence counts those draws.
  RebuildGrid();
  // The cell size is at least 1.
  gridSettings.cellSize = std::max(ToInt(cellSize.value), 1);
  RebuildGrid();
  // Density is kept within 1..100, the range that SpawnDivisor's table covers.
  gridSettings.density = ToInt(std::clamp<uint32_t>(codeDensity.value, 1, 100));
  RebuildGrid();
  gridSettings.flickerCount = ToInt(flickerCount.value);
  RebuildGrid();
  gridSettings.sparkles = sparkleOn.value;
  RebuildGrid();
  gridSettings.streamMode = streamMode.value;
  RebuildGrid();
  // The batch is sized once the final grid exists.
  ResizeBatch();
  BuildLuminanceMap();
}

void DS_MatrixCodeLight::OnResetDevice() {
  DS_2D_Light::OnResetDevice();
  if (gfx::Device* d = Device()) {
    // The base leaves colour as the texture alone; glyphs need texture times vertex colour for
    // both colour and alpha.
    d->SetTextureStageState(0, gfx::StageState::ColorOp, uint32_t(gfx::TextureOp::Modulate));
    d->SetTextureStageState(0, gfx::StageState::AlphaOp, uint32_t(gfx::TextureOp::Modulate));
  }
}

void DS_MatrixCodeLight::RebuildGrid() {
  // Grids draw from the scene's sequence: there is none before the slide is prepared.
  if (!context_) return;
  // Replaces grid and cursor together, so the scan starts again from the first cell. The grid is
  // sized in picture pixels, not screen pixels.
  cursor = std::make_unique<CodeCursor>(std::make_unique<CodeGrid>(
      gridSettings, ToInt(PictureWidth()), ToInt(PictureHeight()), Scene().random));
}

void DS_MatrixCodeLight::ResizeBatch() {
  // Nothing happens without a device or a grid; otherwise the batch holds one quad per cell.
  if (gfx::Device* d = Device(); d && cursor)
    glyphBatch.Resize(*d, cursor->grid->columns * cursor->grid->rows);
}

void DS_MatrixCodeLight::BuildLuminanceMap() {
  // Mode 0 uses no map, and modes other than 0 and 1 keep whatever map was there.
  if (backgroundMode.value == 0) {
    luminanceMap.clear();
    return;
  }
  if (backgroundMode.value != 1) return;
  luminanceMap.clear();
  gfx::Device* d = Device();
  if (!d) return;
  // Without a picture there is no luminance: glyphs keep their normal brightness.
  const gfx::TexturePtr small =
      ResampleTexture(*d, pictureQuad.image.texture, 256, 256, gfx::Format::R8G8B8);
  // A failed resample or lock leaves the map empty, and WriteGlyph then falls back to plain
  // brightness.
  gfx::LockedRect rect;
  if (!small || !small->LockRect(0, &rect) || !rect.bits) return;
  luminanceMap.resize(size_t(256) * 256);
  for (int y = 0; y < 256; ++y) {
    const uint8_t* row = rect.bits + size_t(y) * rect.pitch;
    for (int x = 0; x < 256; ++x) {
      const uint8_t* p = row + 4 * x;  // blue, green, red, unused
      // Luma weights of red, green and blue: a white pixel gives 1.0 and pure green gives 0.587.
      luminanceMap[size_t(y) * 256 + size_t(x)] = 0.299f * float(p[2]) / 255.0f +
                                                  0.587f * float(p[1]) / 255.0f +
                                                  0.114f * float(p[0]) / 255.0f;
    }
  }
  small->UnlockRect(0);
}

void DS_MatrixCodeLight::RebindPicture() {
  // The base lays the new picture out first; the map, grid and batch then follow the new picture's
  // pixels and size.
  DS_2D_Light::RebindPicture();
  BuildLuminanceMap();
  RebuildGrid();
  ResizeBatch();
}

void DS_MatrixCodeLight::SetStretch(bool flag) {
  stretch = flag;
  // The base Resize is called directly, and the grid is rebuilt after the new layout.
  DS_2D_Light::Resize(screenWidth, screenHeight);
  RebuildGrid();
  ResizeBatch();
}

void DS_MatrixCodeLight::Update(float) {
  // There is no grid before OnCreateDevice, so nothing steps.
  if (!cursor) return;
  CodeGrid& grid = *cursor->grid;
  // The grid lies over the fitted picture, also when the picture is stretched.
  GlyphQuad q;
  const int32_t w = ToInt(PictureWidth()), h = ToInt(PictureHeight());
  const bool placed = w > 0 && h > 0 && screenWidth > 0 && screenHeight > 0;
  if (placed) {
    PlacementQuad rect;
    // Laid out without stretch, so cell sizes come from the fitted rectangle.
    layout.LayoutQuad(rect, false);
    q.left = rect[0];
    q.top = rect[6];
    // Half a cell on screen: a fitted width of 960 for a 1920-pixel picture with 16-pixel cells
    // gives 960*0.5*16/1920 = 4.
    q.halfWidth = (rect[15] - q.left) * 0.5f * float(grid.cellSize) / float(w);
    q.halfHeight = (rect[11] - q.top) * 0.5f * float(grid.cellSize) / float(h);
  }
  cursor->Restart();
  // When the last scan found at least as many glyphs as the batch holds, runs write blanks this
  // step.
  grid.Advance(cursor->lastVisibleCount >= glyphBatch.count);
  grid.Spawn();
  glyphBatch.LockAll();
  int32_t i = 0;
  while (i < glyphBatch.count && cursor->Next(q)) WriteGlyph(i++, q);
  glyphBatch.UnlockAll();
  // Without a picture size or a screen size, the quads are still written but none are drawn.
  glyphsToDraw = placed ? i : 0;
}

void DS_MatrixCodeLight::WriteGlyph(int32_t i, const GlyphQuad& q) {
  glyphBatch.SetQuad(i, {q.x, q.y}, {q.halfWidth, 0}, {0, q.halfHeight});
  const CodeGrid& grid = *cursor->grid;
  const float brightness = codeFade.scaled;
  // Fading glyphs (state 0) get half the brightness.
  float a = q.state == 0 ? brightness * 0.5f : brightness;
  // In background mode 1, non-bright glyphs take the picture's luminance at their cell instead:
  // row 10 of 68 reads map row 2560/68 = 37. Bright glyphs keep full brightness.
  if (backgroundMode.value == 1 && q.state != 2 && !luminanceMap.empty()) {
    const int32_t y = int32_t(int64_t(256) * q.row / grid.rows);
    const int32_t x = int32_t(int64_t(256) * q.column / grid.columns);
    a = luminanceMap[size_t(y) * 256 + size_t(x)] * brightness;
  }
  // Colours are stored red-low and are swapped into the device's order.
  const uint32_t rgb = DeviceColour(q.state == 2 ? brightColour.value : codeColour.value);
  glyphBatch.SetColour(i, WithAlpha(rgb, TruncatedByte(a * 255.0f)) & q.colourMask);
  glyphBatch.SetTexRange(i, q.u0, q.u1, q.v0, q.v1);
}

void DS_MatrixCodeLight::DrawBackground() {
  gfx::Device* d = Device();
  if (!d) return;
  // Mode 0 shows the picture under the glyphs; the other modes show no picture.
  if (backgroundMode.value == 0) {
    DS_2D_Light::DrawBackground();
  } else if (d->GetRenderTarget(0) != d->GetBackBuffer()) {
    // The frame's own clear left the screen black; a capture target still holds an old frame.
    d->Clear(gfx::clear::kTarget, 0x00000000u, 1.0f, 0);
  }
  // Glyphs need their strip: without it they are left out.
  if (glyphsToDraw == 0 || glyphBatch.chunks.empty() || !glyphBatch.chunks.front().texture) return;
  // Texture times vertex colour for both colour and alpha, drawn blended; blending goes off
  // afterwards.
  d->SetTextureStageState(0, gfx::StageState::ColorOp, uint32_t(gfx::TextureOp::Modulate));
  d->SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::ta::kTexture);
  d->SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::ta::kDiffuse);
  d->SetTextureStageState(0, gfx::StageState::AlphaOp, uint32_t(gfx::TextureOp::Modulate));
  d->SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::ta::kTexture);
  d->SetTextureStageState(0, gfx::StageState::AlphaArg2, gfx::ta::kDiffuse);
  d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
  glyphBatch.DrawFirst(*d, glyphsToDraw);
  d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
}

void DS_MatrixCodeLight::DrawTexturedQuad(const DS_TexturedQuad& mesh) {
  // The base returns AlphaOp to SelectArg1; this light keeps Modulate, the setting its
  // OnResetDevice makes.
  DS_2D_Light::DrawTexturedQuad(mesh);
  if (gfx::Device* d = Device())
    d->SetTextureStageState(0, gfx::StageState::AlphaOp, uint32_t(gfx::TextureOp::Modulate));
}
