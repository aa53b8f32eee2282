#pragma once
#include <QString>

namespace vnk {

// The program's MD5 digest of a text: 32 upper-case hexadecimal digits.
// Stored in config.xml (SysPassword), so its byte rule and final block are
// part of that file's format: each character enters as its GBK byte(s), and
// texts whose length modulo 64 is 56, or 57 to 63 with a length of 64 or
// more, get the program's own final block (no 0x80 byte, the bytes after the
// 56th of the last partial block left out).
QString MD5String(const QString& text);

} // namespace vnk
