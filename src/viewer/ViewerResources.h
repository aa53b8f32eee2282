#pragma once
// The texts compiled into the viewer (its page and report templates).
#include <QString>

namespace vnk::viewer {

// The text of a file of the viewer's resources (":/viewer/<name>").
QString viewerResourceText(const QString& name);

} // namespace vnk::viewer
