#include "widgets/UiFont.h"
#include <QApplication>
#include <QFont>

void setUiFont()
{
    QFont font(UiFontFamily, UiFontPoints);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font); // also drops the platform's fonts per widget class
}
