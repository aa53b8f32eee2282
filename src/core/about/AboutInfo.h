#pragma once
// The About box's contact block: settings of the build. Replace these for a
// build that carries real contact details; the program reads nothing else.

namespace vnk::about {

inline constexpr const char* kAuthorLine = "Velnomark 开发组 · 2006";
inline constexpr const char* kMessengerLine = "即时通讯：(未设置)";
inline constexpr const char* kMailAddress = "contact@velnomark.example.org";
inline constexpr const char* kHomepage = "https://velnomark.example.org/";
inline constexpr const char* kVersionText = "Version 2007.07";

} // namespace vnk::about
