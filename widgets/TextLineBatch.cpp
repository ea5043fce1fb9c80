#include "widgets/TextLineBatch.h"
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TextLineBatch::TextLineBatch(QTextDocument* doc, int maxLines, QObject* parent)
    : QObject(parent), doc(doc), maxLines(maxLines), pending(maxLines)
{
    timer.setSingleShot(true);
    timer.setInterval(FlushMs);
    connect(&timer, &QTimer::timeout, this, &TextLineBatch::flush);
}

void TextLineBatch::add(const QString& line)
{
    // More lines than the view keeps: the oldest of them would go at once.
    if (count == maxLines) {
        first = (first + 1) % maxLines;
        --count;
    }
    QString& slot = pending[(first + count) % maxLines];
    slot.resize(0);
    slot += line;
    ++count;
    if (!timer.isActive())
        timer.start();
}

void TextLineBatch::drop()
{
    timer.stop();
    first = count = 0;
}

void TextLineBatch::flush()
{
    timer.stop();
    if (count == 0)
        return;
    batch.resize(0);
    for (int i = count - 1; i >= 0; --i) {
        batch += pending[(first + i) % maxLines];
        batch += QLatin1Char('\r'); // a carriage return starts a new paragraph
    }
    first = count = 0;
    QTextCursor c(doc);
    c.beginEditBlock();
    c.movePosition(QTextCursor::Start);
    c.insertText(batch);
    // Every line ends in a block break, so the lines are the blocks but the last.
    const int lines = doc->blockCount() - 1;
    if (lines > maxLines) {
        const QTextBlock keep = doc->findBlockByNumber(maxLines - 1);
        const QTextBlock oldest = doc->findBlockByNumber(lines - 1);
        c.setPosition(keep.position() + keep.length() - 1);
        c.setPosition(oldest.position() + oldest.length() - 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.endEditBlock();
}
