#include "widgets/TextLineBatch.h"
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

TextLineBatch::TextLineBatch(QAbstractScrollArea* view, QTextDocument* doc, int maxLines)
    : QObject(view), view(view), doc(doc), maxLines(maxLines), pending(maxLines)
{
    timer.setSingleShot(true);
    timer.setInterval(FlushMs);
    connect(&timer, &QTimer::timeout, this, &TextLineBatch::flush);
}

TextLineBatch::TextLineBatch(QPlainTextEdit* view, int maxLines) : TextLineBatch(view, view->document(), maxLines)
{
    plainView = view;
}

TextLineBatch::TextLineBatch(QTextEdit* view, int maxLines) : TextLineBatch(view, view->document(), maxLines)
{
    richView = view;
}

QTextCursor TextLineBatch::viewCursor() const
{
    return plainView ? plainView->textCursor() : richView->textCursor();
}

void TextLineBatch::setViewCursor(const QTextCursor& c)
{
    if (plainView)
        plainView->setTextCursor(c);
    else
        richView->setTextCursor(c);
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

void TextLineBatch::clear()
{
    drop();
    if (plainView)
        plainView->clear();
    else
        richView->clear();
}

void TextLineBatch::flush()
{
    timer.stop();
    if (count == 0)
        return;
    const int added = count;
    batch.resize(0);
    for (int i = count - 1; i >= 0; --i) {
        batch += pending[(first + i) % maxLines];
        batch += QLatin1Char('\r'); // a carriage return starts a new paragraph
    }
    first = count = 0;

    // Where the view stands. A plain view's scroll bar counts layout lines, and its top
    // is a block and a line in it; a rich view's counts pixels.
    QScrollBar* bar = view->verticalScrollBar();
    const int value = bar->value();
    const bool atTop = value <= bar->minimum();
    int topBlock = 0, topLine = 0;
    qreal firstY = 0;
    if (!atTop && plainView) {
        const QTextBlock top = doc->findBlockByLineNumber(value);
        topBlock = top.blockNumber();
        topLine = value - top.firstLineNumber();
    } else if (!atTop) {
        firstY = doc->documentLayout()->blockBoundingRect(doc->firstBlock()).top();
    }

    // A cursor at the start would move down with the text it stood before, and the
    // view's first show scrolls to its cursor.
    const QTextCursor vc = viewCursor();
    const bool cursorOnTop = vc.position() == 0 && !vc.hasSelection();

    // The new lines go in as one edit and the oldest go out as another: the layout
    // lays out again the text an edit spans, and one edit doing both would span the
    // whole view.
    QTextCursor c(doc);
    c.beginEditBlock();
    c.movePosition(QTextCursor::Start);
    c.insertText(batch);
    c.endEditBlock();
    // Every line ends in a block break, so the lines are the blocks but the last.
    const int lines = doc->blockCount() - 1;
    if (lines > maxLines) {
        const QTextBlock keep = doc->findBlockByNumber(maxLines - 1);
        const QTextBlock oldest = doc->findBlockByNumber(lines - 1);
        c.beginEditBlock();
        c.setPosition(keep.position() + keep.length() - 1);
        c.setPosition(oldest.position() + oldest.length() - 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.endEditBlock();
    }
    if (cursorOnTop)
        setViewCursor(QTextCursor(doc));

    // The lines shown before stand `added` blocks further down now.
    if (atTop) {
        bar->setValue(bar->minimum());
    } else if (plainView) {
        const QTextBlock top = doc->findBlockByNumber(topBlock + added);
        bar->setValue(top.isValid() ? top.firstLineNumber() + topLine : bar->maximum());
    } else {
        const QTextBlock old = doc->findBlockByNumber(added);
        bar->setValue(value + qRound(doc->documentLayout()->blockBoundingRect(old).top() - firstY));
    }
}
