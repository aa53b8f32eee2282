#pragma once
class QCoreApplication;

namespace vnk {

// Qt's own dialogs and buttons (file dialogs, input boxes, standard buttons)
// and the browser engine's menus speak Chinese like the rest of the
// program: installs Qt's and Qt WebEngine's zh_CN translations. False when
// either is not installed; the program then runs with English texts there.
bool LoadQtChinese(QCoreApplication* app);

} // namespace vnk
