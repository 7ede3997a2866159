// The bn::draw interface: putting straight-alpha RGBA8 pictures (the codec's Image) on a
// framebuffer. Clear a rectangle, draw a picture (or part of one) into a rectangle, copied or
// blended "over" what is there, scaled by nearest neighbour or smoothly, and place a picture in
// an area the way boot loaders name it: centre, fit, fill, stretch, tile. Everything is clipped
// to the destination; every function answers a bool and nothing is drawn when it answers
// false. No allocation but a few rows of scratch, through the fallible path.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {
struct Image;
}

namespace draw {

// A destination pixel's layout, named as the bits of a little-endian word from the most
// significant down (as DRM and pixman name them): xrgb8888 is bytes blue, green, red, unused
// in memory; xbgr8888 red, green, blue, unused; rgb888 blue, green, red; bgr888 red, green,
// blue; rgb565 a 16-bit word of red (bits 15-11), green (10-5) and blue (4-0). Unused bytes
// are written 255.
enum class PixelFormat : uint8_t {
  xrgb8888,
  xbgr8888,
  rgb888,
  bgr888,
  rgb565,
};

// Bytes of one pixel of format (0 for a value outside the enumeration).
uint32_t bytes_per_pixel(PixelFormat format);

// A destination: size bytes at pixels, rows of pitch bytes, width x height pixels. Refused by
// every function unless the rows fit: width x bytes_per_pixel <= pitch, and the last row ends
// within size.
struct Surface {
  uint8_t* pixels;
  uint64_t size;
  uint32_t width;
  uint32_t height;
  uint64_t pitch;
  PixelFormat format;
};

// A source picture: RGBA8 with straight alpha, rows of pitch bytes (width x 4 for the codec's
// Image), size bytes in all; refused unless its rows fit as a Surface's must.
struct Picture {
  const uint8_t* pixels;
  uint64_t size;
  uint32_t width;
  uint32_t height;
  uint64_t pitch;
};

// The codec's Image as a Picture.
Picture picture_of(const png::Image& image);

// A rectangle: top-left corner (anywhere, negative too) and size. A side of more than
// kMaxExtent pixels, or a negative one, is refused.
struct Rect {
  int64_t x;
  int64_t y;
  int64_t width;
  int64_t height;
};
constexpr int64_t kMaxExtent = int64_t(1) << 24;

struct Colour {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// copy: the picture's colour replaces the destination's (alpha is dropped). over: the
// picture is blended onto the destination (straight-alpha "over", which the destination,
// being opaque, stays: out = (s x a + d x (255 - a) + 127) / 255).
enum class Blend : uint8_t { copy, over };

// nearest: each destination pixel takes the source pixel under its centre. smooth: area
// averaging along an axis that shrinks, bilinear along one that grows, on premultiplied
// colour (codec/draw/README.md gives the arithmetic). Equal sizes draw unscaled either way.
enum class Filter : uint8_t { nearest, smooth };

// Where a picture goes in an area. centre: unscaled, centred. fit: scaled to fit inside,
// aspect kept, centred. fill: scaled to cover, aspect kept, centred and cropped to the area.
// stretch: scaled to the area. tile: unscaled copies from the area's top-left corner. Nothing
// is drawn outside the area.
enum class Placement : uint8_t { centre, fit, fill, stretch, tile };

// "centre" (or "center"), "fit", "fill", "stretch", "tile"; false for anything else.
bool placement_from_name(const char* name, Placement* out);

// Fills the part of rect inside the surface with colour.
bool clear(const Surface& surface, const Rect& rect, Colour colour);

// Draws the from rectangle of the picture (which must lie inside it) scaled to the to
// rectangle of the surface, clipped to the surface.
bool draw(const Surface& surface, const Picture& picture, const Rect& from, const Rect& to, Blend blend,
          Filter filter);

// The rectangle the picture covers when placed in area (for tile: the first copy's).
bool placement_rect(uint32_t picture_width, uint32_t picture_height, const Rect& area, Placement placement,
                    Rect* out);

// Places the whole picture in area, clipped to the area and the surface.
bool place(const Surface& surface, const Picture& picture, const Rect& area, Placement placement, Blend blend,
           Filter filter);

}  // namespace draw
}  // namespace bn
