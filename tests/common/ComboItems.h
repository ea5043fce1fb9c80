#pragma once
// The texts of a combo box's items, in order (none for no box).
#include <QComboBox>
#include <QStringList>

inline QStringList items(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; c && i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}
