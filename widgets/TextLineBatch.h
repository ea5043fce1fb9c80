#pragma once
#include <QObject>
#include <QTimer>
#include <QVector>

class QTextDocument;

// The lines of a text view, newest on top, at most `maxLines` of them. Lines are
// gathered and go in together FlushMs after the first of them (or at flush()), as one
// edit, so a burst of lines lays the view out once, not once per line; their order is
// the order they came in. The gathered lines are a ring of reused strings.
class TextLineBatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int FlushMs = 100;
    TextLineBatch(QTextDocument* doc, int maxLines, QObject* parent);

    void add(const QString& line);
    void flush();
    void drop(); // forgets the lines not yet shown

private:
    QTextDocument* doc;
    int maxLines;
    QTimer timer;
    QVector<QString> pending;
    int first = 0, count = 0;
    QString batch;
};
