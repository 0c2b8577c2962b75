#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace ui {

// Notes whether a modal window blocked `window` while this object lived: a question was asked and
// answered meanwhile, so input that arrived before it (a click whose button has since been let go)
// is stale.
class ModalNotice : public QObject {
public:
    explicit ModalNotice(QWidget* window);
    ~ModalNotice() override;
    ModalNotice(const ModalNotice&) = delete;
    ModalNotice& operator=(const ModalNotice&) = delete;

    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool seen_ = false;
};

}  // namespace ui
