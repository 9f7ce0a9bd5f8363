#pragma once

#include "settings/editors/TSpinBox.h"

class QRegularExpressionValidator;

// Duration in minutes; 0 reads "Не проверять" (no check). The creator sets
// the maximum.
class TDurationSpinBox : public TSpinBox
{
    Q_OBJECT

public:
    explicit TDurationSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;

protected:
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;

private:
    QRegularExpressionValidator* validator = nullptr;
};
