#pragma once

#include <QtWidgets/QFrame>

// A rounded white panel; the application style sheet selects its look on
// the `frametype` property.
class TFrame : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int frametype MEMBER frametype DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit TFrame(int frametype, QWidget* parent = nullptr);

private:
    int frametype = 0;
};
