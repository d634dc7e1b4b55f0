/*
 * Builds the look of one desktop icon and paints it with cairo and pango. LabelFont sets up one
 * pango context from the GTK interface font, with grey antialiasing at a fixed 96 dpi, and
 * measures one line's height for the cell metrics. Each IconArt loads its picture from the icon
 * theme once, lays out its label in that context, and keeps both until it is destroyed. Bounds and
 * Paint both place everything from the cell corner through the same CellMetrics and LabelOrigin,
 * so the area that is clicked and selected matches what is painted.
 */
#include "platform/icons/icon_art.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace icons {
namespace {

// The halo reaches this far around the label's letters; the selection this far around the icon
// and label.
constexpr int kHalo = 2;
constexpr int kSelectionPad = 3;

// Tries the file's own icon, then the fallback name, then "image-missing"; null when none loads,
// which Paint then skips. The caller owns the returned surface.
cairo_surface_t* LoadPicture(GIcon* icon, const std::string& fallback, int size) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  const auto flags = static_cast<GtkIconLookupFlags>(GTK_ICON_LOOKUP_FORCE_SIZE);
  GtkIconInfo* info = icon ? gtk_icon_theme_lookup_by_gicon(theme, icon, size, flags) : nullptr;
  if (!info) info = gtk_icon_theme_lookup_icon(theme, fallback.c_str(), size, flags);
  if (!info) info = gtk_icon_theme_lookup_icon(theme, "image-missing", size, flags);
  if (!info) return nullptr;
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
  g_object_unref(info);
  if (!pixbuf) return nullptr;
  // Pictures that are not square (thumbnails, a launcher's own image) keep their shape.
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  // Pictures are only ever shrunk. At size 48 a 96x48 thumbnail scales by 0.5 to 48x24; smaller
  // pictures keep their size and Paint centres them. max(1, …) keeps a very thin picture from
  // rounding to zero pixels.
  if (w > size || h > size) {
    const double scale = static_cast<double>(size) / std::max(w, h);
    GdkPixbuf* scaled =
        gdk_pixbuf_scale_simple(pixbuf, std::max(1, int(std::lround(w * scale))),
                                std::max(1, int(std::lround(h * scale))), GDK_INTERP_BILINEAR);
    g_object_unref(pixbuf);
    pixbuf = scaled;
  }
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr);
  g_object_unref(pixbuf);
  return surface;
}

void RoundedRect(cairo_t* cr, const Rect& r, double radius) {
  // The half-pixel offset puts a 1-pixel stroke on whole pixels. Width and height lose one so that
  // the stroke stays inside r, whose right and bottom lie just past it.
  const double x = r.left + 0.5, y = r.top + 0.5, w = r.Width() - 1, h = r.Height() - 1;
  cairo_new_sub_path(cr);
  // Four quarter arcs run clockwise from the top right corner, and cairo joins them with the
  // straight sides.
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

LabelFont::LabelFont() {
  context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  gchar* name = nullptr;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-font-name", &name, nullptr);
  }
  // "Sans 10" is used when there are no GTK settings or no font name.
  PangoFontDescription* font = pango_font_description_from_string(name ? name : "Sans 10");
  g_free(name);
  pango_context_set_font_description(context_, font);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context_, 96);
  // Ascent plus descent, rounded up to whole pixels. Without metrics the line height stays 16.
  if (PangoFontMetrics* metrics = pango_context_get_metrics(context_, font, nullptr)) {
    lineHeight_ = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) +
                                    pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
  }
  pango_font_description_free(font);
}

LabelFont::~LabelFont() { g_object_unref(context_); }

IconArt::IconArt(GIcon* icon, const std::string& fallback, const std::string& label,
                 const LabelFont& font, const CellMetrics& metrics)
    : metrics_(metrics), picture_(LoadPicture(icon, fallback, metrics.iconSize)) {
  label_ = pango_layout_new(font.Context());
  pango_layout_set_text(label_, label.c_str(), -1);
  // The layout is two halos narrower than the label area, so halo copies drawn up to kHalo pixels
  // to either side stay inside it. LabelOrigin shifts right by kHalo to match.
  pango_layout_set_width(label_, (metrics.labelWidth - 2 * kHalo) * PANGO_SCALE);
  pango_layout_set_wrap(label_, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(label_, PANGO_ALIGN_CENTER);
  pango_layout_set_ellipsize(label_, PANGO_ELLIPSIZE_END);
  // A negative height caps the layout at that many lines. Text past them is ellipsized at the end,
  // and lines wrap at words, or at characters for a word too long for a line.
  pango_layout_set_height(label_, -metrics.labelLines);
  PangoRectangle logical;
  // Logical extents relative to the layout's origin. With centred alignment x is the offset of the
  // widest line.
  pango_layout_get_pixel_extents(label_, nullptr, &logical);
  labelInk_ = Rect::At({logical.x, logical.y}, logical.width, logical.height);
}

IconArt::~IconArt() {
  if (picture_) cairo_surface_destroy(picture_);
  g_object_unref(label_);
}

Point IconArt::LabelOrigin(Point cell) const {
  const Rect area = metrics_.LabelArea(cell);
  return {area.left + kHalo, area.top};
}

Rect IconArt::Bounds(Point cell) const {
  const Point origin = LabelOrigin(cell);
  const Rect label = labelInk_.Moved(origin.x, origin.y);
  // The halo reaches kHalo around the letters, plus one more pixel right and down for the shadow.
  // For example, a label at (10,60)-(90,80) gives a halo of (8,58)-(93,83), which is then joined
  // with the icon square and padded by kSelectionPad.
  const Rect halo{label.left - kHalo, label.top - kHalo, label.right + kHalo + 1,
                  label.bottom + kHalo + 1};
  const Rect all = metrics_.IconRect(cell).Union(halo);
  return {all.left - kSelectionPad, all.top - kSelectionPad, all.right + kSelectionPad,
          all.bottom + kSelectionPad};
}

void IconArt::Paint(cairo_t* cr, Point cell, bool selected, double opacity) const {
  cairo_save(cr);
  // Drawing into a group and painting it once with alpha fades the finished icon as a whole.
  // Fading each layer separately would let the halo and shadow show through the letters.
  if (opacity < 1) cairo_push_group(cr);
  // The selection is drawn first, so the picture and the label lie over its fill.
  if (selected) {
    RoundedRect(cr, Bounds(cell), 4);
    cairo_set_source_rgba(cr, 0.24, 0.48, 0.92, 0.5);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.55, 0.75, 1.0, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  if (picture_) {
    const Rect icon = metrics_.IconRect(cell);
    const int w = cairo_image_surface_get_width(picture_);
    const int h = cairo_image_surface_get_height(picture_);
    // Centres a picture that is smaller than the icon square. A 48x24 picture in a 48 square is
    // drawn 12 pixels below the square's top.
    cairo_set_source_surface(cr, picture_, icon.left + (icon.Width() - w) / 2,
                             icon.top + (icon.Height() - h) / 2);
    cairo_paint(cr);
  }
  // The label: a soft dark halo, a firmer shadow down and right, then the white letters.
  const Point origin = LabelOrigin(cell);
  const double x = origin.x, y = origin.y;
  // The halo is made of copies of the label at each offset within kHalo with |dx|+|dy| ≤ 3, centre
  // excluded: 20 copies at alpha 0.22, which build up darker where they overlap near the letters.
  // A selected label gets only the shadow and the letters over the fill.
  if (!selected) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    for (int dy = -kHalo; dy <= kHalo; ++dy) {
      for (int dx = -kHalo; dx <= kHalo; ++dx) {
        if (std::abs(dx) + std::abs(dy) > 3 || (dx == 0 && dy == 0)) continue;
        cairo_move_to(cr, x + dx, y + dy);
        pango_cairo_show_layout(cr, label_);
      }
    }
  }
  cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
  cairo_move_to(cr, x + 1, y + 1);
  pango_cairo_show_layout(cr, label_);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, label_);
  if (opacity < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
  }
  cairo_restore(cr);
}

}  // namespace icons
