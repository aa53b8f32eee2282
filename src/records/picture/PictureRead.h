#pragma once
#include <QImage>
#include <QString>

namespace vnk {

// A picture read for viewing: the image, or why there is none, in the
// user's words.
struct PictureRead {
    QImage image;
    QString problem; // "" when the image was read
};

// Reads the picture file at `path` (its orientation applied). A picture of
// up to 16,000 × 16,000 pixels (a camera's, and far more) is read whole,
// past the image reader's usual allocation limit. A larger JPEG is read at
// 1/2, 1/4 or 1/8 of its size, as its reader decodes it; a larger picture
// of another format is refused as too large. A missing, damaged or foreign
// file gives a problem.
PictureRead ReadPictureForView(const QString& path, const QString& shownName);

// ReadPictureForView() on a thread of its own while the event loop runs:
// the window paints meanwhile and takes no input (no command starts in the
// middle). The caller's window may be closed and deleted during the wait.
PictureRead ReadPictureBeside(const QString& path, const QString& shownName);

} // namespace vnk
