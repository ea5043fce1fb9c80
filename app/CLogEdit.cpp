#include "app/CLogEdit.h"
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

CLogEdit::CLogEdit(QWidget* parent) : QPlainTextEdit(parent), pending(MaxLines)
{
    // Every line put in and every line cut would stay in the undo history, which no
    // bound on the lines limits.
    setUndoRedoEnabled(false);
    timer.setSingleShot(true);
    timer.setInterval(FlushMs);
    connect(&timer, &QTimer::timeout, this, &CLogEdit::flush);
}

QSize CLogEdit::sizeHint() const
{
    const QWidget* p = parentWidget();
    return QSize(p ? p->width() : QPlainTextEdit::sizeHint().width(), 80);
}

void CLogEdit::addLine(const QString& line)
{
    // More lines than the log keeps: the oldest of them would go at once.
    if (count == MaxLines) {
        first = (first + 1) % MaxLines;
        --count;
    }
    QString& slot = pending[(first + count) % MaxLines];
    slot.resize(0);
    slot += line;
    ++count;
    if (!timer.isActive())
        timer.start();
}

void CLogEdit::flush()
{
    timer.stop();
    if (count == 0)
        return;
    batch.resize(0);
    for (int i = count - 1; i >= 0; --i) {
        batch += pending[(first + i) % MaxLines];
        batch += QLatin1Char('\r'); // a carriage return starts a new paragraph
    }
    first = count = 0;
    QTextDocument* doc = document();
    QTextCursor c(doc);
    // One edit: the log is laid out once for the lines put in and those cut.
    c.beginEditBlock();
    c.movePosition(QTextCursor::Start);
    c.insertText(batch);
    // Every line ends in a block break, so the lines are the blocks but the last.
    const int lines = doc->blockCount() - 1;
    if (lines > MaxLines) {
        const QTextBlock keep = doc->findBlockByNumber(MaxLines - 1);
        const QTextBlock oldest = doc->findBlockByNumber(lines - 1);
        c.setPosition(keep.position() + keep.length() - 1);
        c.setPosition(oldest.position() + oldest.length() - 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.endEditBlock();
}
