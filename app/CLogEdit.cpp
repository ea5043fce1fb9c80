#include "app/CLogEdit.h"

CLogEdit::CLogEdit(QWidget* parent) : QPlainTextEdit(parent), lines(this, MaxLines)
{
    // Every line put in and every line cut would stay in the undo history, which no
    // bound on the lines limits.
    setUndoRedoEnabled(false);
}

QSize CLogEdit::sizeHint() const
{
    const QWidget* p = parentWidget();
    return QSize(p ? p->width() : QPlainTextEdit::sizeHint().width(), 80);
}

void CLogEdit::addLine(const QString& line) { lines.add(line); }

void CLogEdit::flush() { lines.flush(); }
