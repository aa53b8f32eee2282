#include "platform/GatheredJournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace vnk {

namespace {

// Large enough that a journal's records reach the file in few writes. The
// system's layer takes at most 128 KiB in one write (it masks the length).
constexpr int kBufferBytes = 64 * 1024;

// A file of the layer: the file the system's layer opened lies right after
// it. Only a rollback journal has a buffer; every other file's calls go
// straight through.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    char* buffer;
    sqlite3_int64 start; // the file offset of buffer[0]
    int used;
};

sqlite3_vfs* g_real = nullptr;

File* of(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

const sqlite3_io_methods& real(File* f)
{
    return *f->real->pMethods;
}

sqlite3_int64 bufferEnd(const File* f)
{
    return f->start + f->used;
}

// The gathered writes into the file; kept when the file refuses them (a
// full disk) and tried again at the next call that needs them there.
int writeOut(File* f)
{
    if (f->used == 0)
        return SQLITE_OK;
    const int rc = real(f).xWrite(f->real, f->buffer, f->used, f->start);
    if (rc == SQLITE_OK)
        f->used = 0;
    return rc;
}

int fileClose(sqlite3_file* file)
{
    File* f = of(file);
    const int written = f->buffer ? writeOut(f) : SQLITE_OK;
    const int closed = real(f).xClose(f->real);
    sqlite3_free(f->buffer);
    f->buffer = nullptr;
    f->used = 0;
    return written != SQLITE_OK ? written : closed;
}

int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    File* f = of(file);
    // Read only to roll back: what was gathered goes into the file first.
    if (writeOut(f) != SQLITE_OK)
        return SQLITE_IOERR_READ;
    return real(f).xRead(f->real, out, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    File* f = of(file);
    if (!f->buffer)
        return real(f).xWrite(f->real, data, amount, offset);
    if (f->used > 0 && offset == bufferEnd(f) && f->used + amount <= kBufferBytes) {
        std::memcpy(f->buffer + f->used, data, size_t(amount));
        f->used += amount;
        return SQLITE_OK;
    }
    // Anywhere else (the header, a record that does not fit): what was
    // gathered goes first, so that writes reach the file in their order.
    if (const int rc = writeOut(f); rc != SQLITE_OK)
        return rc;
    if (amount > kBufferBytes / 2)
        return real(f).xWrite(f->real, data, amount, offset);
    std::memcpy(f->buffer, data, size_t(amount));
    f->start = offset;
    f->used = amount;
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    File* f = of(file);
    if (f->used > 0) {
        if (size <= f->start)
            f->used = 0; // all of it past the new end
        else if (const int rc = writeOut(f); rc != SQLITE_OK)
            return rc;
    }
    return real(f).xTruncate(f->real, size);
}

int fileSync(sqlite3_file* file, int flags)
{
    File* f = of(file);
    if (const int rc = writeOut(f); rc != SQLITE_OK)
        return rc;
    return real(f).xSync(f->real, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    File* f = of(file);
    const int rc = real(f).xFileSize(f->real, size);
    if (rc == SQLITE_OK && f->used > 0)
        *size = std::max(*size, bufferEnd(f));
    return rc;
}

// The rest as the system's layer does it.
int fileLock(sqlite3_file* file, int level)
{
    return real(of(file)).xLock(of(file)->real, level);
}
int fileUnlock(sqlite3_file* file, int level)
{
    return real(of(file)).xUnlock(of(file)->real, level);
}
int fileCheckReservedLock(sqlite3_file* file, int* out)
{
    return real(of(file)).xCheckReservedLock(of(file)->real, out);
}
int fileControl(sqlite3_file* file, int op, void* arg)
{
    return real(of(file)).xFileControl(of(file)->real, op, arg);
}
int fileSectorSize(sqlite3_file* file)
{
    return real(of(file)).xSectorSize(of(file)->real);
}
int fileDeviceCharacteristics(sqlite3_file* file)
{
    return real(of(file)).xDeviceCharacteristics(of(file)->real);
}
int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    const sqlite3_io_methods& m = real(of(file));
    return m.iVersion >= 2 ? m.xShmMap(of(file)->real, region, size, extend, out) : SQLITE_IOERR_SHMMAP;
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    const sqlite3_io_methods& m = real(of(file));
    return m.iVersion >= 2 ? m.xShmLock(of(file)->real, offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}
void fileShmBarrier(sqlite3_file* file)
{
    const sqlite3_io_methods& m = real(of(file));
    if (m.iVersion >= 2)
        m.xShmBarrier(of(file)->real);
}
int fileShmUnmap(sqlite3_file* file, int remove)
{
    const sqlite3_io_methods& m = real(of(file));
    return m.iVersion >= 2 ? m.xShmUnmap(of(file)->real, remove) : SQLITE_OK;
}
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    const sqlite3_io_methods& m = real(of(file));
    if (m.iVersion >= 3 && !of(file)->buffer)
        return m.xFetch(of(file)->real, offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}
int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    const sqlite3_io_methods& m = real(of(file));
    return m.iVersion >= 3 && !of(file)->buffer ? m.xUnfetch(of(file)->real, offset, page) : SQLITE_OK;
}

const sqlite3_io_methods kMethods = {
    3,           fileClose,   fileRead,      fileWrite,          fileTruncate, fileSync,
    fileSize,    fileLock,    fileUnlock,    fileCheckReservedLock, fileControl, fileSectorSize,
    fileDeviceCharacteristics, fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch,
    fileUnfetch,
};

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = of(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    f->buffer = nullptr;
    f->start = 0;
    f->used = 0;
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    // A file the system's layer leaves with methods is closed through ours.
    f->base.pMethods = f->real->pMethods ? &kMethods : nullptr;
    if (rc != SQLITE_OK)
        return rc;
    // Without memory for the buffer the journal is written as it comes.
    if (flags & SQLITE_OPEN_MAIN_JOURNAL)
        f->buffer = static_cast<char*>(sqlite3_malloc(kBufferBytes));
    return SQLITE_OK;
}

} // namespace

const char* GatheredJournalVfs()
{
    static sqlite3_vfs vfs;
    static const bool registered = [] {
        g_real = sqlite3_vfs_find(nullptr);
        if (!g_real)
            return false;
        // Everything but the opening of files as the system's layer does it,
        // with its own data.
        vfs = *g_real;
        vfs.pNext = nullptr;
        vfs.zName = "vnk-gathered-journal";
        vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
        vfs.xOpen = open;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered ? vfs.zName : nullptr;
}

} // namespace vnk
