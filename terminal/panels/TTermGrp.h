#pragma once
// The radio group window: the operator selects several channels' radios and
// keys them together with one PTT button. Which channels are selected is the
// member buttons' checked state; whether the group transmits is the PTT button's.
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalMapper>

class TTermGrp : public QMdiSubWindow
{
    Q_OBJECT
public:
    static constexpr int Members = 8;

    TTermGrp();
    ~TTermGrp() override;

    void setRad(quint8 n, bool enabled);
    bool isRad(quint8 n) const;
    void setPtt(bool on);
    void setRadText(quint8 n, const QString& text);

    QPushButton* memberButton(int n) { return &member[n]; }
    QPushButton* pttButton() { return &ptt; }

signals:
    void Delete();
    void RadChange(quint8 num);
    void PttChange(bool en);

private slots:
    void toggledButtonRad(int num);
    void toggledButtonPtt(bool en);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QPushButton member[Members];
    QPushButton ptt;
    QSignalMapper mapper;
};
