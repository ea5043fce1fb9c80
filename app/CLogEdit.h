#pragma once
#include <QPlainTextEdit>
#include "widgets/TextLineBatch.h"

// The program log: a plain text box that asks for its parent's width and 80 pixels.
// Lines go on top, newest first, and the log keeps the newest MaxLines of them. Lines
// are gathered and go in together FlushMs after the first of them (or at flush()), so
// a burst of lines lays the log out once, not once per line; their order is the order
// they came in. The log keeps no undo history.
class CLogEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 10000;
    static constexpr int FlushMs = TextLineBatch::FlushMs;

    explicit CLogEdit(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void addLine(const QString& line);
    // Puts the lines not yet shown on top now.
    void flush();

private:
    TextLineBatch lines;
};
