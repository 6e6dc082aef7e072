#pragma once

// Who the program is, as the window's title and the About box name it.

#include <QString>

namespace avbatch {

inline constexpr const char *PROGRAM_NAME = "岚溪音视频批量提取替换工具";
inline constexpr const char *WEB_ADDRESS = "https://avbatch.example.org";

// The window's title: the name, two spaces, the web address.
inline QString window_title() {
  return QString::fromUtf8(PROGRAM_NAME) + QStringLiteral("  ") + QString::fromUtf8(WEB_ADDRESS);
}

} // namespace avbatch
