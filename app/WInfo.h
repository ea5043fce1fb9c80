#pragma once
#include <QMdiSubWindow>

class QLabel;
class QPushButton;

// The about box: logo, product line and software version; fixed 350 x 150.
class WInfo : public QMdiSubWindow
{
    Q_OBJECT
public:
    WInfo(QWidget* parent, quint8 major, quint8 minor, quint8 build);

    QString versionText() const;

signals:
    void reqClose(QString, bool);

public slots:
    void Quit();

private:
    QLabel* version = nullptr;
    QPushButton* btnQuit = nullptr;
};
