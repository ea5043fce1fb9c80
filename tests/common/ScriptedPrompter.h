#pragma once
// A Prompter for tests: records every box and dialog, answers from scripted queues.
#include "widgets/Prompter.h"
#include <QQueue>
#include <QString>
#include <QStringList>

class ScriptedPrompter : public Prompter
{
public:
    struct Box {
        Icon icon;
        QString title;
        QString text;
        QStringList buttons;
        int escapeIndex;
    };
    struct Dialog {
        bool save;
        QString caption;
        QString dir;
        QString filter;
    };

    QList<Box> boxes;         // every ask() and tell(), in order
    QList<Dialog> dialogs;    // every file dialog, in order
    QQueue<int> answers;      // button index per ask(); empty queue = Escape
    QQueue<QString> files;    // file name per dialog; empty queue = cancelled

    ScriptedPrompter() { Prompter::install(this); }
    ~ScriptedPrompter() override { Prompter::install(nullptr); }

    int ask(QWidget*, Icon icon, const QString& title, const QString& text,
            const QStringList& buttons, int escapeIndex) override
    {
        boxes.append({icon, title, text, buttons, escapeIndex});
        return answers.isEmpty() ? escapeIndex : answers.dequeue();
    }
    void tell(QWidget*, Icon icon, const QString& title, const QString& text) override
    {
        boxes.append({icon, title, text, {QStringLiteral("OK")}, 0});
    }
    QString openFile(QWidget*, const QString& caption, const QString& dir, const QString& filter) override
    {
        dialogs.append({false, caption, dir, filter});
        return files.isEmpty() ? QString() : files.dequeue();
    }
    QString saveFile(QWidget*, const QString& caption, const QString& dir, const QString& filter) override
    {
        dialogs.append({true, caption, dir, filter});
        return files.isEmpty() ? QString() : files.dequeue();
    }
};
