#pragma once

#include <QSpinBox>

// Integer editor of the settings views; its creator sets range and step.
class TSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;

    void stepBy(int steps) override;

protected:
    void showEvent(QShowEvent* event) override;
};
