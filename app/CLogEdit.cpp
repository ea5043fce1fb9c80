#include "app/CLogEdit.h"

QSize CLogEdit::sizeHint() const
{
    const QWidget* p = parentWidget();
    return QSize(p ? p->width() : QPlainTextEdit::sizeHint().width(), 80);
}
