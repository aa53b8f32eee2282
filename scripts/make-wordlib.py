#!/usr/bin/env python3
"""Builds the keyword dictionary wordLib1.dat: an SQLite database with the
table wordall(word TEXT), one noun or proper noun of 2 to 5 characters per row,
taken from the word list of Debian's python3-jieba package.

Usage: make-wordlib.py OUTPUT [DICT_TXT]
Without DICT_TXT the list is looked up in the installed jieba package.
"""
import os
import sqlite3
import subprocess
import sys

KEPT_TAGS = {"n", "nr", "ns", "nt", "nz", "vn"}


def find_dict():
    try:
        import jieba  # noqa: F401  (only its folder is wanted)
        path = os.path.join(os.path.dirname(jieba.__file__), "dict.txt")
        if os.path.isfile(path):
            return path
    except ImportError:
        pass
    try:
        out = subprocess.run(["dpkg", "-L", "python3-jieba"], capture_output=True, text=True, check=False).stdout
        for line in out.splitlines():
            if line.endswith("/jieba/dict.txt") and os.path.isfile(line):
                return line
    except OSError:
        pass
    return None


def read_words(dict_path):
    words = set()
    with open(dict_path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3:
                continue
            word, tag = parts[0], parts[-1]
            if tag in KEPT_TAGS and 2 <= len(word) <= 5:
                words.add(word)
    return sorted(words)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    output = sys.argv[1]
    dict_path = sys.argv[2] if len(sys.argv) > 2 else find_dict()
    if not dict_path or not os.path.isfile(dict_path):
        print("make-wordlib: jieba's dict.txt not found (install python3-jieba)", file=sys.stderr)
        return 1
    words = read_words(dict_path)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    # Written beside the target and renamed over it, so a reader never sees half a file.
    temp = output + ".tmp"
    if os.path.exists(temp):
        os.remove(temp)
    db = sqlite3.connect(temp)
    db.execute("PRAGMA journal_mode=DELETE")
    db.execute("CREATE TABLE wordall (word TEXT)")
    db.executemany("INSERT INTO wordall (word) VALUES (?)", ((w,) for w in words))
    db.commit()
    db.close()
    os.replace(temp, output)
    print("make-wordlib: %d words from %s" % (len(words), dict_path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
