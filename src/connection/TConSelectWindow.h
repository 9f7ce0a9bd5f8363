#pragma once

#include <QtWidgets/QWidget>

// Stand-in until the connection window is built.
class TConSelectWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TConSelectWindow(QWidget* parent = nullptr);
};
