#!/usr/bin/env bash
# Installs every Debian package Velnomark needs to build, run and test.
# Quick when everything is present: apt-get runs only for what is missing.
set -euo pipefail

PACKAGES=(
  # the build
  build-essential cmake ninja-build ccache pkg-config
  lld                    # links the many test programs quickly
  qt6-base-dev qt6-base-dev-tools
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  qt6-pdf-dev            # a page printed part by part: its PDFs drawn on the printer
  libqpdf-dev            # ... or joined into the PDF file printed to
  libgl-dev libxkbcommon-dev
  libxcb1-dev            # the capture reads the browser window's caption
  libsqlite3-dev sqlite3
  libzip-dev
  libcurl4-openssl-dev   # web pages and pictures fetched with bounded answers
  libopencc-dev
  python3-jieba          # the word list of the keyword dictionary
  # the program
  libqt6svg6             # SVG pictures in the program's own windows
  fonts-noto-cjk
  qt6-translations-l10n  # Qt's own dialogs and buttons in Chinese
  libreoffice-writer-nogui   # Word and RTF documents
  fp-utils-3.2.2         # chmcmd, the e-book compiler (and chmls, for the tests)
  libchm-dev libchm-bin  # the tests read compiled e-books back as a reader does
  python3-chm            # ... and as reader programs do, through chmlib's Python binding
  locales                # the e-book compiler reads the index under a GB18030 locale
  ckeditor               # CKEditor 4, the editor of the editor page set
  xdg-utils              # xdg-open: every "open" of a file, a folder or a link
  # the tests of held windows run under a real X server and window manager
  xvfb openbox x11-utils xdotool
  # the benchmarks compare with these
  zip unzip
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The e-book's index is written in GB18030 and read by the compiler in that
# locale; a reader decoding it by the book's language (GBK) then reads it right.
locale_missing=
if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.gb18030'; then
  locale_missing=1
fi

if [ ${#missing[@]} -eq 0 ] && [ -z "$locale_missing" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  # sudo drops the environment: hand the setting through explicitly.
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  [ ${#missing[@]} -gt 0 ] && echo "These Debian packages are missing: ${missing[*]}" >&2
  [ -n "$locale_missing" ] && echo "The locale zh_CN.GB18030 is not generated." >&2
  echo "Installing them needs root: run this script as root, or install sudo," >&2
  echo "or have an administrator run: apt-get install ${missing[*]}; localedef -i zh_CN -f GB18030 zh_CN.GB18030" >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ -n "$locale_missing" ]; then
  echo "Generating the locale zh_CN.GB18030"
  "${as_root[@]}" localedef -i zh_CN -f GB18030 zh_CN.GB18030
fi
