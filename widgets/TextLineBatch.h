#pragma once
#include <QObject>
#include <QTimer>
#include <QVector>

class QAbstractScrollArea;
class QPlainTextEdit;
class QTextCursor;
class QTextDocument;
class QTextEdit;

// The lines of a text view, newest on top, at most `maxLines` of them. Lines are
// gathered and go in together FlushMs after the first of them (or at flush()), as one
// edit, so a burst of lines is laid out once, not once per line; the lines that no
// longer fit go out as a second edit, so a full view lays out its new lines, not all
// of them. The lines keep the order they came in. The gathered lines are a ring of
// reused strings.
//
// A view that shows its top keeps showing it, so the newest line is in sight; a view
// scrolled down keeps showing the lines it showed. The view's text cursor stays with
// the text where the reader put it; one at the very start stays there as lines go in
// above it, so the view's first show (which scrolls to the cursor) stays on top.
class TextLineBatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int FlushMs = 100;
    TextLineBatch(QPlainTextEdit* view, int maxLines);
    TextLineBatch(QTextEdit* view, int maxLines);

    void add(const QString& line);
    void flush();
    void drop();  // forgets the lines not yet shown
    void clear(); // empties the view and forgets the lines not yet shown

private:
    TextLineBatch(QAbstractScrollArea* view, QTextDocument* doc, int maxLines);
    QTextCursor viewCursor() const;
    void setViewCursor(const QTextCursor& c);

    QAbstractScrollArea* view;
    QPlainTextEdit* plainView = nullptr;
    QTextEdit* richView = nullptr;
    QTextDocument* doc;
    int maxLines;
    QTimer timer;
    QVector<QString> pending;
    int first = 0, count = 0;
    QString batch;
};
