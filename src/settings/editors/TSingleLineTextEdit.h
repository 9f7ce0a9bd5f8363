#pragma once

#include <QTextEdit>

// A one-line text field with a maximum length, used where the text needs
// highlighting that a line edit cannot show.
class TSingleLineTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit TSingleLineTextEdit(QWidget* parent = nullptr);

    // Maximum number of UTF-16 code units; 0 or less means no limit.
    void setMaxLen(int value);

public slots:
    void checkMaxLen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int maxLen = -1;
};
