#pragma once
// Keeps a view showing the picture it has while the page asked for is not
// yet shown whole, so that a page held out of sight while it streams in
// (a long record) appears once, painted whole, with no empty page before
// it. The hold ends when the page says it is shown (kPageShownWord on its
// console), a moment after its load ends without that word, when its
// process dies, or when anything else is loaded.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vnk {

// What a page writes to its console (console.info) once painted whole.
inline constexpr char kPageShownWord[] = "vnkPageShown";

class PictureHold : public QObject {
public:
    explicit PictureHold(QWidget* view);
    void hold();
    // The load ended: the page's word may still come, a moment later.
    void loadEnded();
    void release();
    bool held() const { return m_held; }

private:
    QPointer<QWidget> m_view;
    QTimer m_last;
    bool m_held = false;
};

} // namespace vnk
