#pragma once

#include "settings/editors/TSpinBox.h"

class QRegularExpressionValidator;

// Time-zone offset in minutes, shown as "UTC+07:00". The offset is stored
// as signed hours and unsigned minutes, which cannot tell -00:30 from
// +00:30, so the editor never offers -30.
class TTimeOffsetSpinbox : public TSpinBox
{
    Q_OBJECT

public:
    explicit TTimeOffsetSpinbox(QWidget* parent = nullptr);

    static QString OffsetToText(int minutes);

    QValidator::State validate(QString& text, int& pos) const override;
    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;

private:
    QRegularExpressionValidator* validator = nullptr;
};
