/*
 * Paints a phone screen in software, as solid rectangles written into a 32-bit pixel buffer. A
 * frame is first taken from the model, fixing content, time and turned size together, and is then
 * drawn from that copy without touching the model again. The layout grows from one integer scale
 * based on the short side. Later shapes cover earlier ones, so the order of drawing matters.
 */
#include "phone_screen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <vector>

#include "bitmap_font.h"

namespace podsim {

namespace {

class Canvas {
 public:
  Canvas(std::uint8_t* bgra, int width, int height)
      : _pixels(reinterpret_cast<std::uint32_t*>(bgra)), _width(width), _height(height) {}

  int width() const { return _width; }
  int height() const { return _height; }

  // Clips to the canvas, so callers may pass shapes partly or wholly outside it. Circles and text
  // do no bounds checks of their own and rely on this.
  void fillRect(int x, int y, int w, int h, std::uint32_t colour) {
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + w, _width), bottom = std::min(y + h, _height);
    if (left >= right || top >= bottom) return;
    std::uint32_t stored = toStored(colour);
    for (int row = top; row < bottom; ++row) {
      std::fill(_pixels + row * _width + left, _pixels + row * _width + right, stored);
    }
  }

  void fillCircle(int cx, int cy, int radius, std::uint32_t colour) {
    for (int dy = -radius; dy <= radius; ++dy) {
      // Half the width of the circle at this row: radius 5 at dy 3 gives 4, so the row is 9 pixels
      // wide.
      int half = static_cast<int>(std::sqrt(static_cast<double>(radius * radius - dy * dy)));
      fillRect(cx - half, cy + dy, 2 * half + 1, 1, colour);
    }
  }

  // Draws text at a pixel scale; returns the x after the last character.
  int drawText(int x, int y, int scale, std::u32string_view text, std::uint32_t colour) {
    for (char32_t c : text) {
      const auto& glyph = glyphFor(c);
      for (int row = 0; row < kGlyphHeight; ++row) {
        for (int column = 0; column < kGlyphWidth; ++column) {
          if (glyph[row] & (0x10 >> column)) {
            fillRect(x + column * scale, y + row * scale, scale, scale, colour);
          }
        }
      }
      // One blank column separates characters, so each advances 12 pixels at scale 2. textWidth
      // must use the same advance or centred text shifts.
      x += (kGlyphWidth + 1) * scale;
    }
    return x;
  }

 private:
  // Memory order blue, green, red, alpha is a little-endian 0xAARRGGBB word.
  static_assert(std::endian::native == std::endian::little);
  static std::uint32_t toStored(std::uint32_t colour) { return colour; }

  std::uint32_t* _pixels;
  int _width;
  int _height;
};

// Takes a non-negative hue in degrees, with saturation and value from 0 to 1, and returns an
// opaque colour. The hue's 60-degree sector decides which channel gets the full c, which the
// partial x and which nothing; m then lifts all three. Hue 90 at full saturation and value has c =
// 1 and x = 0.5 in sector 1, giving 0xFF80FF00.
std::uint32_t hsv(double hue, double saturation, double value) {
  hue = std::fmod(hue, 360.0);
  double c = value * saturation;
  double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
  double m = value - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue / 60.0)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  auto channel = [m](double v) { return static_cast<std::uint32_t>(std::lround((v + m) * 255)); };
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

double podHue(const std::string& podId) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  // The unsigned product wraps at 32 bits, as the hash requires. The same id gives the same hue in
  // every run.
  for (unsigned char c : podId) hash = (hash ^ c) * 16777619u;
  return hash % 360;
}

// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the sequence length: 0xE2 starts three bytes. A
    // continuation byte in this place gets 0 and counts as malformed.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xe  ? 3
                 : (lead >> 3) == 0x1e ? 4
                                       : 0;
    if (length == 0 || i + length > text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask strips the length bits from the lead byte, leaving 0x1f for two bytes, 0x0f for
    // three and 0x07 for four.
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3f);
    }
    out.push_back(valid ? c : 0xFFFD);
    // After a bad sequence only its lead byte is skipped, so in 0xC3 0x41 the "A" is still
    // decoded.
    i += valid ? length : 1;
  }
  return out;
}

int textWidth(std::size_t characters, int scale) {
  return static_cast<int>(characters) * (kGlyphWidth + 1) * scale;
}

void drawStatusBar(Canvas& canvas, const std::tm& localTime, int barHeight, int scale) {
  canvas.fillRect(0, 0, canvas.width(), barHeight, kStatusBarColour);
  // With seconds, so that a streamed screen visibly changes from one second to the next.
  char clock[12];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", localTime.tm_hour % 24,
                localTime.tm_min % 60, localTime.tm_sec % 60);
  std::u32string text(clock, clock + 8);
  int textTop = (barHeight - kGlyphHeight * scale) / 2;
  canvas.drawText(2 * scale + 2, textTop, scale, text, 0xFFFFFFFF);
  // Battery and signal on the right.
  int batteryWidth = 10 * scale, batteryHeight = kGlyphHeight * scale;
  int batteryLeft = canvas.width() - batteryWidth - 3 * scale;
  canvas.fillRect(batteryLeft, textTop, batteryWidth, batteryHeight, 0xFFFFFFFF);
  canvas.fillRect(batteryLeft + scale, textTop + scale, batteryWidth * 2 / 3,
                  batteryHeight - 2 * scale, 0xFF34C759);
  // Four signal bars share a bottom edge and rise to the battery's height: 1, 3, 5 and 7 pixels at
  // scale 1.
  for (int bar = 0; bar < 4; ++bar) {
    int barTall = (bar + 1) * batteryHeight / 4;
    canvas.fillRect(batteryLeft - (5 - bar) * 2 * scale, textTop + batteryHeight - barTall, scale,
                    barTall, 0xFFFFFFFF);
  }
}

}  // namespace

std::uint32_t podColour(const std::string& podId) { return hsv(podHue(podId), 0.55, 0.55); }

void drawPhoneScreen(const PhoneScreenContent& content, const std::tm& localTime,
                     std::uint8_t* bgra, int width, int height) {
  if (!bgra || width <= 0 || height <= 0) return;
  Canvas canvas(bgra, width, height);
  int shortSide = std::min(width, height);
  // A short side of 1080 gives scale 7; anything under 288 stays at 1.
  int scale = std::max(1, shortSide / 144);
  double hue = podHue(content.podId);

  canvas.fillRect(0, 0, width, height, podColour(content.podId));

  int barHeight = kGlyphHeight * scale + 4 * scale;
  drawStatusBar(canvas, localTime, barHeight, scale);

  // The pod's name, centred, twice the status bar's scale.
  std::u32string name = decodeUtf8(content.podName);
  int nameScale = 2 * scale;
  std::size_t nameFits = std::max(1, width / ((kGlyphWidth + 1) * nameScale));
  if (name.size() > nameFits) name.resize(nameFits);
  int nameTop = barHeight + 4 * scale;
  canvas.drawText((width - textWidth(name.size(), nameScale)) / 2, nameTop, nameScale, name,
                  0xFFFFFFFF);

  // The text box at the bottom shows the tail of the last typed text.
  int boxHeight = kGlyphHeight * nameScale + 4 * scale;
  int margin = 4 * scale;
  int boxTop = height - boxHeight - margin;
  canvas.fillRect(margin, boxTop, width - 2 * margin, boxHeight, 0xFFF2F2F7);
  std::u32string typed = decodeUtf8(content.typedText);
  std::size_t typedFits = std::max(1, (width - 4 * margin) / ((kGlyphWidth + 1) * nameScale));
  if (typed.size() > typedFits) typed.erase(0, typed.size() - typedFits);
  canvas.drawText(2 * margin, boxTop + 2 * scale, nameScale, typed, 0xFF1C1C1E);

  // App tiles between the name and the text box.
  int columns = width > height ? 6 : 4;
  // Tiles and the half-tile gaps around them share the width: 4 columns need 4 tiles and 5 gaps,
  // or 6.5 tiles. A width of 1080 gives tiles of 166 and gaps of 83.
  int tile = std::max(1, width * 2 / (3 * columns + 1));
  int gap = tile / 2;
  int tilesTop = nameTop + kGlyphHeight * nameScale + gap;
  // Only rows that fit with their gap are drawn; a short frame gets none.
  int rows = std::max(0, (boxTop - tilesTop) / (tile + gap));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      int index = row * columns + column;
      // Each tile turns the hue 37 degrees further, and hsv wraps it past 360.
      canvas.fillRect(gap + column * (tile + gap), tilesTop + row * (tile + gap), tile, tile,
                      hsv(hue + 37.0 * (index + 1), 0.45, 0.9));
    }
  }

  if (content.hasTouch) {
    // A touch at the far edge is stored as 1.0, which would land one pixel outside the frame
    // without this limit.
    int x = std::min(width - 1, static_cast<int>(content.touchX * width));
    int y = std::min(height - 1, static_cast<int>(content.touchY * height));
    int radius = std::max(3, shortSide / 36);
    // The larger white disc goes first and stays visible as a ring; drawn second, it would hide
    // the dot.
    canvas.fillCircle(x, y, radius + std::max(1, radius / 3), 0xFFFFFFFF);
    canvas.fillCircle(x, y, radius, kTouchDotColour);
  }
}

PhoneFrame takePhoneFrame(const PhoneScreenModel& model, int width, int height) {
  PhoneFrame frame;
  frame.content = model.snapshot();
  orientFrameSize(frame.content.rotation, width, height);
  frame.width = width;
  frame.height = height;
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &frame.localTime);
  return frame;
}

void drawPhoneFrame(const PhoneFrame& frame, std::uint8_t* bgra) {
  drawPhoneScreen(frame.content, frame.localTime, bgra, frame.width, frame.height);
}

// The size is both input and output. Feeding the returned size into the next call would turn it
// again under rotation 1 or 3, so callers need to set the requested size each time.
void renderPhoneFrame(const PhoneScreenModel& model, std::vector<std::uint8_t>& frame, int& width,
                      int& height) {
  const PhoneFrame taken = takePhoneFrame(model, width, height);
  width = taken.width;
  height = taken.height;
  frame.resize(static_cast<std::size_t>(width) * height * 4);
  drawPhoneFrame(taken, frame.data());
}

}  // namespace podsim
