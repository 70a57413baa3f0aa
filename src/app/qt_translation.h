// Qt's own texts (the buttons of message boxes and file dialogs) in Japanese, to match the
// program's own captions.
#pragma once

class QCoreApplication;

namespace pictrove {

// Loads Qt's Japanese translation when it is installed; without it Qt's texts stay English.
void InstallQtTranslation(QCoreApplication& app);

}  // namespace pictrove
