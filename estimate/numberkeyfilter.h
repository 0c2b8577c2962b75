#pragma once

#include <QObject>

class QEvent;
class QLineEdit;

namespace estimate {

// The keys a number entry of the price calculators and range conversions takes: digits, with
// `minus` also "-", with `point` also "."; with `onePoint` a second "." is refused. Editing and
// moving keys pass. Any other character beeps and is dropped. Owned by the edit it filters.
class NumberKeyFilter : public QObject {
public:
    NumberKeyFilter(QLineEdit* edit, bool minus, bool point, bool onePoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool minus_;
    bool point_;
    bool onePoint_;
};

}  // namespace estimate
