#pragma once

class QApplication;

namespace avbatch {

// Loads Qt's own Chinese translations so that the toolkit's texts (the
// buttons of message boxes and choosers) read 确定, 取消 and so on,
// whatever the system's language. Returns whether they were found.
bool install_chinese_translations(QApplication &app);

// Whether the platform integration offers drag-and-drop from the desktop's
// file manager. Decided once, before the window exists.
bool detect_drag_and_drop();

} // namespace avbatch
