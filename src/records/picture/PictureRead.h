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

// Reads the picture file at `path` (its orientation applied). A camera's
// picture (7000 × 7000 and more) is read whole, past the image reader's
// usual allocation limit; one too large to hold in memory is read scaled
// down to fit. A missing, damaged or foreign file gives a problem.
PictureRead ReadPictureForView(const QString& path, const QString& shownName);

} // namespace vnk
