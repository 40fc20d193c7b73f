#pragma once

#include <QApplication>

namespace test_support {

// The process's QApplication, created on first use on the offscreen platform (unless the
// environment already names another one, as a test under Xvfb may). Widget tests call it
// before creating any widget; it lives until the process ends.
QApplication& offscreenApplication();

}  // namespace test_support
