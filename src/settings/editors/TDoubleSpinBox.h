#pragma once

#include <QDoubleSpinBox>

// Decimal editor of the settings views; its creator sets range, step,
// decimals and locale.
class TDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

    void stepBy(int steps) override;

protected:
    void showEvent(QShowEvent* event) override;
};
