/*
 * Stores the frame type during construction; a non-null parent owns the panel.
 */
#include "widgets/TFrame.h"

TFrame::TFrame(int frametype, QWidget* parent) : QFrame(parent), frametype(frametype)
{
}
