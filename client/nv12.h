#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo_client {

// Bytes of an NV12 picture: the Y plane and (height ÷ 2) rows of interleaved U, V pairs.
std::size_t nv12Size(int width, int height);

// BGRA pixels (4 bytes each, rows packed) to NV12 in output (nv12Size bytes): Y per pixel;
// U and V per complete 2 × 2 block as the truncated mean of the four pixels' values. Strong
// colours can push a mean outside 0-255; it is clamped rather than wrapped, so red stays red.
void bgraToNv12(const std::uint8_t* pixels, int width, int height, std::uint8_t* output);

// Loads the picture at source (its width must be even) and writes its raw NV12 to target,
// replacing the file, with a diagnostic line on standard error for each failure.
bool convertBmpToNv12File(const std::string& source, const std::string& target);

}  // namespace lumo_client
