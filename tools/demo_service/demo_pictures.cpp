/*
 * Draws small square icons in memory and encodes them as PNG with libpng's simplified API. Shapes
 * are inside tests on pixel coordinates, painted one over another, so the order of the paint calls
 * decides what stays visible. The whole set is built on the first request for it and kept for the
 * rest of the run.
 */
#include "demo_pictures.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace demo_service {

namespace {

// The shape coordinates below are written for a side of 64; a larger value alone would leave the
// drawings in the top left part of the tile.
constexpr int kSide = 64;

struct Colour {
  std::uint8_t r, g, b, a;
};

constexpr Colour kWhite{255, 255, 255, 255};

// A square picture painted pixel by pixel, encoded as PNG.
class Canvas {
 public:
  // Zero bytes mean transparent black, so whatever no shape covers, such as the tile's rounded
  // corners, stays transparent.
  Canvas() : _pixels(static_cast<std::size_t>(kSide * kSide * 4), 0) {}

  // Tests the centre of each pixel, hence the 0.5, and overwrites all four channels without
  // blending, so edges are hard and later shapes win.
  void paint(const std::function<bool(double x, double y)>& inside, Colour colour) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        if (!inside(x + 0.5, y + 0.5)) continue;
        std::uint8_t* pixel = &_pixels[static_cast<std::size_t>((y * kSide + x) * 4)];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        pixel[3] = colour.a;
      }
    }
  }

  // Encodes in two passes: the call without a buffer yields the size, the second fills the buffer.
  // A failure in either gives an empty string.
  std::string png() const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, _pixels.data(), 0, nullptr)) {
      return {};
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, _pixels.data(), 0, nullptr)) {
      return {};
    }
    bytes.resize(size);
    return bytes;
  }

 private:
  std::vector<std::uint8_t> _pixels;
};

// Clamps the point to the rectangle shrunk by the radius and measures the distance to it. For the
// tile's radius of 12, pixel centre (0.5, 0.5) clamps to (12, 12), about 16.3 away, so it is
// outside. With radius 0 an inside point clamps to itself and passes.
std::function<bool(double, double)> box(double left, double top, double right, double bottom,
                                        double radius = 0) {
  return [=](double x, double y) {
    if (x < left || x > right || y < top || y > bottom) return false;
    // Outside a rounded corner: farther than the radius from the corner circle's centre.
    const double cx = x < left + radius ? left + radius : x > right - radius ? right - radius : x;
    const double cy = y < top + radius ? top + radius : y > bottom - radius ? bottom - radius : y;
    return std::hypot(x - cx, y - cy) <= radius;
  };
}

std::function<bool(double, double)> disc(double cx, double cy, double radius) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; };
}

// The tile every picture starts from: a rounded square of the picture's colour.
Canvas tile(Colour colour) {
  Canvas canvas;
  canvas.paint(box(0, 0, kSide, kSide, 12), colour);
  return canvas;
}

std::string phone() {
  const Colour violet{0x5F, 0x2F, 0xF9, 255};
  Canvas canvas = tile(violet);
  canvas.paint(box(20, 10, 44, 54, 4), kWhite);
  canvas.paint(box(23, 15, 41, 45), violet);
  canvas.paint(disc(32, 49.5, 2.2), violet);
  return canvas.png();
}

std::string memory() {
  const Colour teal{0x13, 0xA8, 0x9E, 255};
  Canvas canvas = tile(teal);
  canvas.paint(box(12, 22, 52, 42, 2), kWhite);
  for (int pin = 0; pin < 5; ++pin) {
    // Left edges run 15, 23, 31, 39, 47, so the last pin ends at 51, within the module's 12 to 52.
    const double left = 15 + pin * 8;
    canvas.paint(box(left, 44, left + 4, 50), kWhite);
  }
  return canvas.png();
}

std::string processor() {
  const Colour orange{0xFF, 0x8A, 0x00, 255};
  Canvas canvas = tile(orange);
  canvas.paint(box(18, 18, 46, 46, 3), kWhite);
  canvas.paint(box(25, 25, 39, 39), orange);
  for (int pin = 0; pin < 3; ++pin) {
    const double at = 23 + pin * 8;
    canvas.paint(box(at, 11, at + 3, 17), kWhite);
    canvas.paint(box(at, 47, at + 3, 53), kWhite);
    canvas.paint(box(11, at, 17, at + 3), kWhite);
    canvas.paint(box(47, at, 53, at + 3), kWhite);
  }
  return canvas.png();
}

std::string game() {
  const Colour red{0xF4, 0x43, 0x36, 255};
  Canvas canvas = tile(red);
  canvas.paint(disc(32, 32, 20), kWhite);
  canvas.paint(
      [](double x, double y) {
        // A play triangle pointing right, centred in the disc.
        return x >= 26 && x <= 42 && std::abs(y - 32) <= (42 - x) * 0.62;
      },
      red);
  return canvas.png();
}

std::string package() {
  const Colour green{0x19, 0xB3, 0x6B, 255};
  Canvas canvas = tile(green);
  canvas.paint(box(14, 24, 50, 50, 2), kWhite);
  canvas.paint(box(12, 16, 52, 24, 2), kWhite);
  // Painted last so that the strip crosses both white boxes.
  canvas.paint(box(30, 16, 34, 50), green);
  return canvas.png();
}

std::string banner() {
  Canvas canvas;
  for (int band = 0; band < kSide; ++band) {
    // Runs from 95 to 158 over the 64 rows, so the cast loses nothing.
    const auto shade = static_cast<std::uint8_t>(0x5F + band);
    canvas.paint([band](double, double y) { return static_cast<int>(y) == band; },
                 Colour{shade, 0x2F, 0xF9, 255});
  }
  return canvas.png();
}

}  // namespace

const std::vector<Picture>& demoPictures() {
  static const std::vector<Picture> pictures{
      {"phone.png", phone()}, {"memory.png", memory()},   {"processor.png", processor()},
      {"game.png", game()},   {"package.png", package()}, {"banner.png", banner()},
  };
  return pictures;
}

}  // namespace demo_service
