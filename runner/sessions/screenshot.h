#pragma once

#include <cstdint>
#include <string>

// Screenshots of cloud phones: PNG files in "screenshot/" under the application folder, named
// "<name>@<%Y-%m-%d-%H-%M-%S>-<code>.png" after the phone and the local time of the capture.

// The file name for a phone; characters that would leave the folder or that a file name
// cannot hold ("/", "\" and control characters) become "_".
std::string ScreenshotFileName(const std::string& name, const std::string& code,
                               const std::string& local_time);

// Writes a BGRA frame (rows top-down, width × 4 bytes a row) as an RGBA PNG under the folder,
// creating the folder when missing, and returns the file's path. Two captures of the same
// phone within a second share a name; the later replaces the earlier. Raises PngWriteError
// when the file cannot be written. Any thread.
std::string SaveScreenshot(const std::uint8_t* bgra, int width, int height, const std::string& name,
                           const std::string& code);

// Creates the folder when missing and shows it in the desktop's file manager. Main thread.
void ShowScreenshotFolder();
