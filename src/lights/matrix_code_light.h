#pragma once
// The falling code light: columns of glyphs raining down over the background. A small cellular
// simulation on a grid of square cells over the picture takes one step per frame; every visible
// glyph is one screen quad cut from a vertical strip of glyph pictures.
#include <cstdint>
#include <memory>
#include <vector>

#include "lights/light_2d.h"
#include "render/quad_batch.h"

// What the next grid is built from.
struct CodeGridSettings {
  int32_t cellSize = 16;
  int32_t density = 20;  // 1..100
  int32_t flickerCount = 50;
  int32_t sparkles = 0;
  int32_t streamMode = 2;
  int32_t glyphCount = 2;
};

struct CodeCell {
  uint8_t glyph = 0;   // 0 empty, else 1..glyphCount
  int8_t counter = 0;  // > 0: bright for that many more visits; -1: fading, emptied at its visit
  bool dirty = false;  // changed: processed at its next visit
  bool flicker = false;
};

// One visible glyph as the cursor hands it out.
struct GlyphQuad {
  float halfWidth = 0, halfHeight = 0;  // inputs: half a cell on the screen
  float left = 0, top = 0;              // inputs: the grid's corner on the screen
  float x = 0, y = 0, z = 0;            // centre
  float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  uint32_t colourMask = 0;
  int32_t state = 0;  // 0 fading, 1 normal, 2 bright
  int32_t column = 0, row = 0;
};

class CodeGrid {
 public:
  // Grids never hold more cells than this: a tiny cell size on a big picture gets larger cells
  // rather than millions of quads.
  static constexpr int64_t kMaxCells = 65536;

  // The cell edge for a picture of width x height pixels: the setting (0 taken as 1), raised
  // until the grid fits under kMaxCells.
  static int32_t CellSizeFor(int32_t cellSize, int32_t width, int32_t height);
  // A grid of empty cells over a width x height picture, its flicker cells scattered; every
  // random step draws from `random`.
  CodeGrid(const CodeGridSettings& settings, int32_t width, int32_t height, DS_Random& random);

  // Marks flickerCount - 1 random cells (repeats allowed) as flickering, and no others.
  void ScatterFlicker();
  // Writes `glyph` at `row` of `column`; a negative row first pushes the column down by one
  // and writes at the top.
  void WriteCell(int32_t row, int32_t glyph, int32_t column);
  // One step of every column's run (only blanks when blankOnly).
  void Advance(bool blankOnly);
  // Sparkles, new runs on idle columns, now and then a new set of flicker cells.
  void Spawn();
  // An idle column starts a run with probability 1 / SpawnDivisor per step.
  int32_t SpawnDivisor() const;

  CodeCell& At(int32_t row, int32_t column) {
    return cells[size_t(row) * size_t(columns) + size_t(column)];
  }

  struct ColumnState {
    int32_t remaining = 0;
    int32_t delay = 0;
    int32_t head = 0;  // the next row written; -1 scrolls the column
  };

  int32_t cellSize;
  int32_t columns;
  int32_t rows;
  std::vector<CodeCell> cells;  // row-major, row 0 on top
  std::vector<ColumnState> columnStates;
  int32_t density;
  int32_t flickerCount;
  bool sparkles;
  bool scrollAllowed;
  bool inPlaceAllowed;
  int32_t glyphCount;
  DS_Random& random;
};

// Reads the grid cell by cell, handing out the visible glyphs and letting every changed cell
// take its next state as it passes.
class CodeCursor {
 public:
  explicit CodeCursor(std::unique_ptr<CodeGrid> grid) : grid(std::move(grid)) {}
  // Back to the first cell for the next frame.
  void Restart();
  // The next visible glyph, or false when the grid is read out.
  bool Next(GlyphQuad& q);

  std::unique_ptr<CodeGrid> grid;
  int32_t column = 0;
  int32_t row = 0;
  int32_t lastVisibleCount = 0;
  int32_t visibleCount = 0;
};

class DS_MatrixCodeLight : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(DS_MatrixCodeLight, 1)
  DS_MatrixCodeLight();

  MediaParamT<uint32_t> cellSize{16};  // picture pixels; 0 is used as 1
  MediaParamT<uint32_t> codeDensity{20};
  MediaParamT<uint32_t> flickerCount{50};
  MediaParamT<int32_t> sparkleOn{0};
  MediaParamT<int32_t> backgroundMode{0};  // 0 picture, 1 black with luminance, else nothing
  MediaParamT<int32_t> streamMode{2};      // 0 scroll, 1 in place, else either
  MediaColor codeColour{0};                // red in the low byte
  MediaColor brightColour{0};
  UINTSclaleTo<float> codeFade{0};                       // scaled: the alpha of a normal glyph
  DS_ImageFileLink glyphPicture{40, u"common_res.dll"};  // not stored

  // The glyph strip, the grid and its quads from the parameters, the picture's luminance.
  void OnCreateDevice(const DS_RenderContext& context) override;
  void OnResetDevice() override;
  // The picture, black or nothing, then the glyphs blended over it.
  void DrawBackground() override;
  // One step of the simulation and the visible glyphs written into the quads.
  void Update(float time) override;
  // The code stays on the fitted picture; the grid starts afresh.
  void SetStretch(bool flag) override;
  void DrawTexturedQuad(const DS_TexturedQuad& mesh) override;
  void RebindPicture() override;
  // The black backgrounds are the frame's clear.
  bool DrawsEveryPixel() const override {
    return backgroundMode.value == 0 && DS_2D_Light::DrawsEveryPixel();
  }

  DS_QuadBatch glyphBatch;
  std::unique_ptr<CodeCursor> cursor;
  CodeGridSettings gridSettings;
  std::vector<float> luminanceMap;  // 256 x 256 while backgroundMode is 1, else empty
  int32_t glyphsToDraw = 0;         // the visible glyphs the last Update wrote

 private:
  void RebuildGrid();
  void ResizeBatch();
  void BuildLuminanceMap();
  // The quad of one visible glyph, in its colour.
  void WriteGlyph(int32_t i, const GlyphQuad& q);
};
