#pragma once

class QCoreApplication;

namespace ui {

// Loads Qt's own Japanese texts (file dialogs, standard buttons, the edit context menus) into
// `app`, so that Qt's dialogs speak the language of the rest of the program whatever the system
// locale. Returns false, changing nothing, when the translation files are not installed.
bool installQtTranslations(QCoreApplication& app);

}  // namespace ui
