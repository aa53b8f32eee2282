-- The template database copied into every new project.
-- Yes/no columns hold -1/0; dates are texts "yyyy-MM-dd HH:mm:ss".
PRAGMA journal_mode=DELETE;
PRAGMA page_size=4096;

CREATE TABLE tblMain (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  IDKey TEXT,
  ClassID TEXT NOT NULL DEFAULT '98',
  Title TEXT,
  Author TEXT,
  Keywords TEXT,
  Content TEXT,
  Others TEXT,
  Source TEXT,
  Creator TEXT,
  Editor TEXT,
  TimeCreate TEXT,
  TimeEdit TEXT,
  BookMark INTEGER NOT NULL DEFAULT 0,
  IncludeImage INTEGER DEFAULT 0,
  Hits INTEGER DEFAULT 0
);
CREATE INDEX idx_tblMain_ClassID ON tblMain (ClassID);
CREATE INDEX idx_tblMain_IDKey ON tblMain (IDKey);

CREATE TABLE tblCategory (
  ClassID TEXT NOT NULL,
  Category TEXT,
  TmpPageID TEXT,
  TmpContentID TEXT
);
CREATE INDEX idx_tblCategory_ClassID ON tblCategory (ClassID);

CREATE TABLE tblAttachment (
  ForeignKey TEXT,
  FileName TEXT,
  FileTitle TEXT,
  FileSize TEXT,
  FileType TEXT,
  FileTime TEXT,
  FilePath TEXT
);
CREATE INDEX idx_tblAttachment_ForeignKey ON tblAttachment (ForeignKey);
CREATE INDEX idx_tblAttachment_FileName ON tblAttachment (FileName);

CREATE TABLE tblTemplate (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TmpID TEXT,
  tmpMode INTEGER,
  TmpCode TEXT,
  TmpName TEXT,
  Designer TEXT,
  Description TEXT,
  TimeCreate TEXT,
  TimeEdit TEXT
);
