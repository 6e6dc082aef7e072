#pragma once

// Widgets of a window found as the user would point at them: by the object
// name the window gives them.

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace avbatch {

// The widget of type T named `name` below `window`; throws when there is
// none, so that a renamed widget fails the test that looks for it.
template <class T> T *child(const QWidget &window, const char *name) {
  T *found = window.findChild<T *>(QString::fromLatin1(name));
  if (!found)
    throw std::logic_error(std::string("no widget named ") + name);
  return found;
}

} // namespace avbatch
