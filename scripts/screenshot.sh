#!/usr/bin/env bash
# Makes the README's picture of the main window: Velnomark started under an
# Xvfb and openbox of its own, on a small project in a temporary data folder
# (VELNOMARK_HOME), opened on a category with a record shown.
# Usage: scripts/screenshot.sh [output.png]   (BUILD_DIR: the build, "build")
# Needs Xvfb, openbox, xdotool, sqlite3 and imagemagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
out=$(realpath -m "${1:-docs/main-window.png}")
program=$BUILD_DIR/Velnomark/Velnomark
[ -x "$program" ] || cmake --build "$BUILD_DIR" --target Velnomark

home=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap finish EXIT

# The project: two categories with a subcategory, a few notes.
cp -r "$BUILD_DIR/Velnomark/resources" "$home/"
name=读书笔记
db=$home/PROJECTS/$name/Database/database.mdb
mkdir -p "$(dirname "$db")" "$home/PROJECTS/$name/Attachment"
cp "$home/resources/VNK.QTX" "$db"
chmod 600 "$db"
sqlite3 "$db" <<'SQL'
INSERT INTO tblCategory (ClassID, Category) VALUES
  ('01', '编程'), ('0101', 'C++'), ('0102', 'SQLite'), ('02', '历史'), ('03', '旅行');
INSERT INTO tblMain (ClassID, Title, Author, Keywords, Source, Content, TimeCreate, TimeEdit) VALUES
  ('0101', '移动语义与右值引用', '张三', 'C++ 移动', '',
   '<h2>移动语义</h2><p>移动构造函数把资源从一个即将消亡的对象<b>转移</b>到新对象，避免深拷贝。</p>'
   || '<ul><li>右值引用 <code>T&amp;&amp;</code> 绑定到临时对象</li><li><code>std::move</code> 只是类型转换</li>'
   || '<li>移动后的对象处于有效但未指定的状态</li></ul>'
   || '<p>标准库容器在扩容时，只有当移动构造函数声明为 <code>noexcept</code> 时才会移动元素。</p>',
   '2026-03-02 09:15:00', '2026-03-02 09:40:00'),
  ('0101', '智能指针的选择', '张三', 'C++ 内存', '',
   '<p>unique_ptr 表示独占所有权，shared_ptr 表示共享所有权。</p>', '2026-03-05 20:00:00', '2026-03-05 20:10:00'),
  ('0101', 'constexpr 函数笔记', '李四', 'C++', '',
   '<p>constexpr 函数可以在编译期求值。</p>', '2026-03-08 14:00:00', '2026-03-08 14:30:00'),
  ('0102', '事务与回滚日志', '张三', 'SQLite 事务', '',
   '<p>DELETE 模式下，提交前的原始页写入回滚日志。</p>', '2026-02-11 10:00:00', '2026-02-11 10:05:00'),
  ('02', '丝绸之路上的城市', '王五', '历史', '',
   '<p>长安、敦煌、撒马尔罕。</p>', '2026-01-20 08:00:00', '2026-01-20 08:00:00'),
  ('03', '黄山三日行程', '王五', '旅行', '',
   '<p>第一天：前山上，住北海。</p>', '2026-04-01 18:00:00', '2026-04-01 18:00:00');
SQL
first=$(sqlite3 "$db" "SELECT ID FROM tblMain WHERE Title = '移动语义与右值引用'")
printf '<?xml version="1.0"?>\n<SysInfo><LastProject>%s</LastProject><LastNode>C0101</LastNode><LastItem>ID%s</LastItem></SysInfo>\n' \
  "$name" "$first" > "$home/config.xml"

# A display of our own.
mkfifo "$home/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$home/display" 2>/dev/null &
pids+=($!)
read -r -t 30 number <"$home/display"
export DISPLAY=:$number
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
export VELNOMARK_HOME=$home QT_QPA_PLATFORM=xcb QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
"$program" >/dev/null 2>&1 &
pids+=($!)

# Until a window of that name shows; its id.
window_named() {
  for _ in $(seq 1 120); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  echo "no window named $1" >&2
  return 1
}
# The start-up window: log in as it proposes.
splash=$(window_named '^Velnomark$')
xdotool windowactivate --sync "$splash" key Return
main=$(window_named "$name")
xdotool windowsize "$main" 1200 740 windowmove "$main" 40 10
# The record page drawn (the engine paints a moment after the window shows).
sleep 8
import -window root -crop 1202x768+39+10 +repage "$out"
echo "wrote $out"
