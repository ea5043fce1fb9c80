#pragma once
#include <QPlainTextEdit>

// The program log: a plain text box that asks for its parent's width and 80 pixels.
class CLogEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CLogEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
    QSize sizeHint() const override;
};
