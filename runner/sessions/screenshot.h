#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Screenshots of cloud phones: PNG files in "screenshot/" under the application folder, named
// "<name>@<%Y-%m-%d-%H-%M-%S>-<code>.png" after the phone and the local time of the capture.

// The longest file name, in bytes, that the file systems screenshots are written to accept.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The file name for a phone; characters that would leave the folder or that a file name
// cannot hold ("/", "\" and control characters) become "_". The phone's name is cut (at a
// UTF-8 character's boundary) so that the whole name, while the writer's part-file suffix is
// appended, stays within kMaxFileNameBytes; a code too long for that is kept whole.
std::string ScreenshotFileName(const std::string& name, const std::string& code,
                               const std::string& local_time);

// Writes a BGRA frame (rows top-down, width × 4 bytes a row) as an RGBA PNG under the folder,
// creating the folder when missing, and returns the file's path. Two captures of the same
// phone within a second share a name; the later replaces the earlier. Raises PngWriteError
// when the file cannot be written. Any thread.
std::string SaveScreenshot(const std::uint8_t* bgra, int width, int height, const std::string& name,
                           const std::string& code);

// One capture of a screenshot request: SaveScreenshot, except that a failure that would come
// back on every try (a full disk, a folder that cannot be written, a name the file system
// refuses) also ends the request, since the next frames could only fail the same way: nothing
// of the picture is left, the failure is logged, the phone is reported to ScreenshotFailures
// (the user is told) and the result is false. Passing failures raise PngWriteError and leave
// the request to the next full-size frame. True when the picture was written. Any thread.
bool TakeScreenshot(const std::uint8_t* bgra, int width, int height, const std::string& name,
                    const std::string& code);

// Creates the folder when missing and shows it in the desktop's file manager. Main thread.
void ShowScreenshotFolder();
