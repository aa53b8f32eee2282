#pragma once
class QCoreApplication;

namespace vnk {

// Qt's own dialogs and buttons (file dialogs, input boxes, standard buttons)
// speak Chinese like the rest of the program: installs Qt's zh_CN
// translation. False when the translation is not installed; the program
// then runs with Qt's English texts.
bool LoadQtChinese(QCoreApplication* app);

} // namespace vnk
