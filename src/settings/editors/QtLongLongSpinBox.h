#pragma once

#include <QAbstractSpinBox>
#include <QString>

// A spin box over signed 64-bit integers, for values a QSpinBox cannot hold
// (a sensor's 32-bit unsigned serial number).
class QtLongLongSpinBox : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit QtLongLongSpinBox(QWidget* parent = nullptr);

    qlonglong value() const { return m_value; }
    qlonglong minimum() const { return m_minimum; }
    qlonglong maximum() const { return m_maximum; }
    qlonglong singleStep() const { return m_singleStep; }
    QString prefix() const { return m_prefix; }
    QString suffix() const { return m_suffix; }

    void setMinimum(qlonglong minimum);
    void setMaximum(qlonglong maximum);
    void setRange(qlonglong a, qlonglong b);
    void setSingleStep(qlonglong step);
    void setPrefix(const QString& prefix);
    void setSuffix(const QString& suffix);

    void stepBy(int steps) override;

    // Takes the typed text into the value: the whole text as a number, or
    // the part between prefix and suffix; any other text restores the shown
    // value. An item delegate calls it before reading the value, since it
    // may commit before the editor has seen its own focus-out.
    void ReadTypedText();

public slots:
    void setValue(qlonglong value);

signals:
    void valueChanged(qlonglong value);
    void valueChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    StepEnabled stepEnabled() const override;

private:
    QString TextOf(qlonglong value) const;
    void SelectNumber();

    QString m_prefix;
    QString m_suffix;
    qlonglong m_singleStep = 1;
    qlonglong m_minimum;
    qlonglong m_maximum;
    qlonglong m_value = 0;
};
