#pragma once
// What one desktop icon looks like: its picture from the icon theme at the desktop's icon size,
// and its label below it, white with a dark halo so that it reads over any picture. Painted with
// cairo and pango into the view's pixels.
#include <string>

#include "platform/icons/gobject_ref.h"
#include "platform/icons/icon_grid.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GIcon GIcon;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace icons {

// The font of every label: the desktop's interface font, drawn in grey levels (no colour
// fringes: the labels are blended over a moving picture).
class LabelFont {
 public:
  LabelFont();
  ~LabelFont();
  LabelFont(const LabelFont&) = delete;
  LabelFont& operator=(const LabelFont&) = delete;
  PangoContext* Context() const { return context_; }
  int LineHeight() const { return lineHeight_; }

 private:
  PangoContext* context_ = nullptr;
  int lineHeight_ = 16;
};

class IconArt {
 public:
  // fallback: the theme icon shown when the file's own icon cannot be found.
  IconArt(GIcon* icon, const std::string& fallback, const std::string& label, const LabelFont& font,
          const CellMetrics& metrics);
  ~IconArt();
  IconArt(const IconArt&) = delete;
  IconArt& operator=(const IconArt&) = delete;

  // Everything painted for an icon whose cell is at `cell`, selected or not: where it is clicked.
  Rect Bounds(Point cell) const;
  // opacity below 1: an icon being dragged.
  void Paint(cairo_t* cr, Point cell, bool selected, double opacity) const;

 private:
  // Where the label's layout is drawn from.
  Point LabelOrigin(Point cell) const;

  CellMetrics metrics_;
  cairo_surface_t* picture_ = nullptr;
  PangoLayout* label_ = nullptr;
  Rect labelInk_;  // the label's lines relative to where the layout is drawn
};

}  // namespace icons
