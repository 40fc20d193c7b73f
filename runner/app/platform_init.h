#pragma once

#include <QString>
#include <memory>

class QApplication;

// Starts the GUI platform: the application object on `argc`/`argv`, with Qt's own texts in
// Chinese (InstallQtTranslations). When Qt cannot start its platform (it would abort the
// process), Qt's reason and `failure_text` are written to standard error and the process ends at
// once with `failure_code`; no message box can be shown then.
std::unique_ptr<QApplication> InitializePlatform(int& argc, char** argv, const char* failure_text,
                                                 int failure_code);

// A message box titled "系统提示" with the text and an OK button, for problems that end the start,
// with `detail` (what stands in the way, when known) below the text; both also go to standard
// error, on a line each. When no platform runs yet, one is started for the box; when that fails,
// standard error is all and the process ends with `exit_code` at once.
void ShowSystemPrompt(const QString& text, int exit_code, const QString& detail = {});
