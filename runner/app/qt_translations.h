#pragma once

// Gives Qt's own dialogs and buttons (the file picker, message boxes, context menus of text
// fields) the program's language: Qt's Simplified Chinese translations, from the folder where
// the system keeps Qt's translations, installed on the running application object. False when
// that catalogue is missing; Qt's texts then stay in English.
bool InstallQtTranslations();
