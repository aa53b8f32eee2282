#pragma once
// A question about something that may change while it is open: a print that
// ends or fails, a job that ends. An answer is acted on only if the question
// it answered still stands.
#include <QString>
#include <functional>

class QObject;

namespace vnk {

// Asks `question()` — the text as things stand — through `ask` (which shows
// the box and returns its answer). Should `changed` make the text another
// while the box is open, the box is withdrawn; then, as after an answer to a
// text that no longer stands, the question is asked again as things stand,
// or, when `question()` is empty (nothing left to ask), `withdrawn` comes
// back. `changed` connects the re-check to whatever says things changed.
int AskWhileStanding(const std::function<QString()>& question, const std::function<int(const QString& text)>& ask,
                     const std::function<void(QObject* context, std::function<void()> recheck)>& changed,
                     int withdrawn);

} // namespace vnk
